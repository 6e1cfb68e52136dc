// The panels over the frame: the pause's with its keys, and the loss's by its cause, each drawn
// whole inside the display.
#include "window/panel.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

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

void ExpectInsideTheDisplay(const Panel& panel, fGame::Place place = fGame::Place::Centre) {
  EXPECT_EQ(panel.image.width, panel.at.width);
  EXPECT_EQ(panel.image.height, panel.at.height);
  EXPECT_GE(panel.at.x, fGame::kShowEdge);
  EXPECT_GE(panel.at.y, fGame::kShowEdge);
  EXPECT_LE(panel.at.x + panel.at.width, fGame::kClientWidth - fGame::kShowEdge);
  EXPECT_LE(panel.at.y + panel.at.height, fGame::kClientHeight - fGame::kShowEdge);
  // Centred, to the pixel; one placed clear of the rules' bottom band ends above it.
  EXPECT_LE(std::abs(2 * panel.at.x + panel.at.width - fGame::kClientWidth), 1);
  EXPECT_LE(std::abs(2 * panel.at.y + panel.at.height - fGame::kClientHeight), 1);
  if (place == fGame::Place::AboveBand) {
    EXPECT_LE(panel.at.y + panel.at.height, fGame::kBandTop);
  }
}

constexpr Pixel kWhite = 0xFFFFFF;  // the keys' letters

Panel Drawn(const Status& status) {
  return fGame::DrawPanel(play::PanelOf(status), play::PlaceOf(status));
}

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
    ExpectInsideTheDisplay(panel, fGame::Place::AboveBand);
    EXPECT_GT(Count(panel, kWhite), 100) << "the cause was not drawn";
    const auto pixels = std::vector<Pixel>(panel.image.pixels.begin(), panel.image.pixels.end());
    EXPECT_TRUE(seen.insert(pixels).second) << "two causes drawn alike";
    // The fullest (a record, the sound off) still ends above the band.
    Status muted = lost;
    muted.muted = true;
    muted.bestKnown = true;
    muted.best = 100000;
    muted.record = true;
    const Panel fullest = Drawn(muted);
    EXPECT_GT(fullest.at.height, panel.at.height);
    EXPECT_GE(fullest.at.y, fGame::kShowEdge);
    EXPECT_LE(fullest.at.y + fullest.at.height, fGame::kBandTop);
    // In a window the same panel, unless the player keeps the bare picture.
    Status windowed = lost;
    windowed.fullScreen = false;
    EXPECT_EQ(play::PanelOf(windowed), play::PanelOf(lost));
    windowed.lossPanel = false;
    EXPECT_TRUE(play::PanelOf(windowed).empty());
  }
}

// The columns drawn on the panel: each x where some pixel is neither the ground nor the edge.
std::set<int> InkedColumns(const Panel& panel) {
  const Pixel ground = panel.image.At(panel.image.width / 2, 3);
  const Pixel edge = panel.image.At(0, 0);
  std::set<int> columns;
  for (int y = 2; y < panel.image.height - 2; ++y)
    for (int x = 2; x < panel.image.width - 2; ++x)
      if (panel.image.At(x, y) != ground && panel.image.At(x, y) != edge) columns.insert(x);
  return columns;
}

// The figures stand in a column of their own, past the widest label, however long it is.
TEST(Panel, FiguresStandPastTheWidestLabel) {
  using fGame::LineStyle;
  const std::string label = "Pelin pisteet yhteens\u00e4 t\u00e4ll\u00e4 nopeudella";
  const Panel labels =
      fGame::DrawPanel({{LineStyle::Figure, "Taso", "", ""}, {LineStyle::Figure, label, "", ""}});
  const Panel figures =
      fGame::DrawPanel({{LineStyle::Figure, "Taso", "1", ""}, {LineStyle::Figure, label, "", ""}});
  ASSERT_EQ(figures.image.width, labels.image.width);
  const std::set<int> labelColumns = InkedColumns(labels);
  std::set<int> figureColumns;
  for (int x : InkedColumns(figures))
    if (labelColumns.count(x) == 0) figureColumns.insert(x);
  ASSERT_FALSE(labelColumns.empty());
  ASSERT_FALSE(figureColumns.empty()) << "no figure drawn";
  EXPECT_GT(*figureColumns.begin(), *labelColumns.rbegin()) << "a figure over the long label";
}

// A panel placed clear of the band that would reach it centred is lifted to end above it; one
// too tall even for that still begins inside the display.
TEST(Panel, APanelClearOfTheBandIsLiftedAboveIt) {
  for (const int count : {12, 30}) {
    SCOPED_TRACE(count);
    const std::vector<fGame::PanelLine> lines(count, {fGame::LineStyle::Detail, "Taso", "", ""});
    const Panel centred = fGame::DrawPanel(lines);
    const Panel lifted = fGame::DrawPanel(lines, fGame::Place::AboveBand);
    EXPECT_EQ(lifted.image.pixels, centred.image.pixels);
    EXPECT_EQ(lifted.at.x, centred.at.x);
    if (count == 12) {
      ASSERT_GT(centred.at.y + centred.at.height, fGame::kBandTop) << "the case reaches the band";
      EXPECT_LE(lifted.at.y + lifted.at.height, fGame::kBandTop);
      EXPECT_GE(lifted.at.y + lifted.at.height, fGame::kBandTop - 16) << "lifted too far";
    } else {
      EXPECT_EQ(lifted.at.y, fGame::kShowEdge);
    }
  }
}

}  // namespace
}  // namespace kv::test
