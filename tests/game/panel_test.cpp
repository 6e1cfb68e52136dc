// The panels over the frame: the pause's with its keys, and the loss's by its cause, each drawn
// whole inside the display.
#include "window/panel.h"

#include <gtest/gtest.h>

#include <set>

#include "window/fgame.h"

namespace kv::test {
namespace {

using fGame::Loss;
using fGame::Panel;
using platform::Pixel;

// How many pixels of the panel have the colour.
int Count(const Panel& panel, Pixel colour) {
  int n = 0;
  for (Pixel p : panel.image.pixels) n += p == colour;
  return n;
}

void ExpectInsideTheDisplay(const Panel& panel) {
  EXPECT_EQ(panel.image.width, panel.at.width);
  EXPECT_EQ(panel.image.height, panel.at.height);
  EXPECT_GE(panel.at.x, fGame::kShowEdge);
  EXPECT_GE(panel.at.y, fGame::kShowEdge);
  EXPECT_LE(panel.at.x + panel.at.width, fGame::kClientWidth - fGame::kShowEdge);
  EXPECT_LE(panel.at.y + panel.at.height, fGame::kClientHeight - fGame::kShowEdge);
  // Centred, to the pixel.
  EXPECT_LE(std::abs(2 * panel.at.x + panel.at.width - fGame::kClientWidth), 1);
  EXPECT_LE(std::abs(2 * panel.at.y + panel.at.height - fGame::kClientHeight), 1);
}

constexpr Pixel kWhite = 0xFFFFFF;  // the keys' letters

TEST(Panel, ThePauseListsItsKeysAndSaysWhenTheSoundIsOff) {
  const Panel pause = fGame::PausePanel(false);
  const Panel muted = fGame::PausePanel(true);
  ExpectInsideTheDisplay(pause);
  ExpectInsideTheDisplay(muted);
  EXPECT_GT(Count(pause, kWhite), 500) << "the keys' names were not drawn";
  EXPECT_GT(muted.at.height, pause.at.height) << "no line for the sound";
  EXPECT_LT(pause.at.height, 560);
  // The same panel for the same state, so that one drawn again changes nothing on screen.
  EXPECT_EQ(fGame::PausePanel(false).image.pixels, pause.image.pixels);
}

TEST(Panel, EveryLossTellsItsOwnCause) {
  std::set<std::vector<Pixel>> seen;
  for (Loss cause : {Loss::TooHot, Loss::TooCold, Loss::WaterOut}) {
    const Panel panel = fGame::LossPanel(cause, "", false);
    ExpectInsideTheDisplay(panel);
    EXPECT_GT(Count(panel, kWhite), 100) << "the cause was not drawn";
    const auto pixels = std::vector<Pixel>(panel.image.pixels.begin(), panel.image.pixels.end());
    EXPECT_TRUE(seen.insert(pixels).second) << "two causes drawn alike";
    EXPECT_GT(fGame::LossPanel(cause, "", true).at.height, panel.at.height);
    EXPECT_GT(fGame::LossPanel(cause, "12 pistett\u00e4, paras 40", false).at.height,
              panel.at.height)
        << "no line for the points";
  }
}

}  // namespace
}  // namespace kv::test
