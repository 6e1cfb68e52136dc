// The panels over the frame: the pause's with its keys, and the loss's by its cause, each drawn
// whole inside the display.
#include "window/panel.h"

#include <gtest/gtest.h>

#include <set>

#include "play/status.h"
#include "window/fgame.h"

namespace kv::test {
namespace {

using fGame::Panel;
using mGame::Loss;
using platform::Pixel;
using play::State;
using play::Status;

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

Panel Drawn(const Status& status) { return fGame::DrawPanel(play::PanelOf(status)); }

TEST(Panel, ThePauseListsItsKeysAndSaysWhenTheSoundIsOff) {
  const Panel pause = Drawn({.state = State::Paused});
  const Panel muted = Drawn({.state = State::Paused, .muted = true});
  ExpectInsideTheDisplay(pause);
  ExpectInsideTheDisplay(muted);
  EXPECT_GT(Count(pause, kWhite), 500) << "the keys' names were not drawn";
  EXPECT_GT(muted.at.height, pause.at.height) << "no line for the sound";
  EXPECT_LT(pause.at.height, 560);
  // The same panel for the same state, so that one drawn again changes nothing on screen.
  EXPECT_EQ(Drawn({.state = State::Paused}).image.pixels, pause.image.pixels);
}

TEST(Panel, EveryLossTellsItsOwnCause) {
  std::set<std::vector<Pixel>> seen;
  for (Loss cause : {Loss::TooHot, Loss::TooCold, Loss::WaterOut}) {
    const Status lost{.state = State::Lost, .cause = cause, .fullScreen = true};
    const Panel panel = Drawn(lost);
    ExpectInsideTheDisplay(panel);
    EXPECT_GT(Count(panel, kWhite), 100) << "the cause was not drawn";
    const auto pixels = std::vector<Pixel>(panel.image.pixels.begin(), panel.image.pixels.end());
    EXPECT_TRUE(seen.insert(pixels).second) << "two causes drawn alike";
    Status muted = lost;
    muted.muted = true;
    EXPECT_GT(Drawn(muted).at.height, panel.at.height);
    // In a window the title says it all: no panel.
    Status windowed = lost;
    windowed.fullScreen = false;
    EXPECT_TRUE(play::PanelOf(windowed).empty());
  }
}

}  // namespace
}  // namespace kv::test
