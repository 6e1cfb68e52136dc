// Fitting the frame to a screen: the factor, the smooth fill, the window scale that fits, and
// the part of the screen that a change reaches.
#include "platform/fit.h"

#include <gtest/gtest.h>

#include <string>

namespace kv::platform {
namespace {

struct Screen {
  int width, height;
  bool wholeOnly;
  Fit expected;
};

TEST(Fit, TheLargestWholeFactorThenASmoothFillOfTheHeight) {
  const Screen cases[] = {
      {800, 600, false, {0, 0, 800, 600, 1}},
      {1600, 1200, false, {0, 0, 1600, 1200, 2}},    // 2 exactly: no fraction is larger
      {1920, 1200, false, {160, 0, 1600, 1200, 2}},  // the height is filled at 2
      {1920, 1080, false, {240, 0, 1440, 1080, 0}},  // 1.8: smooth, black beside
      {1920, 1080, true, {560, 240, 800, 600, 1}},
      {2560, 1440, false, {320, 0, 1920, 1440, 0}},
      {2560, 1440, true, {480, 120, 1600, 1200, 2}},
      {3840, 2160, false, {480, 0, 2880, 2160, 0}},
      {3840, 2160, true, {720, 180, 2400, 1800, 3}},
      {1024, 768, false, {0, 0, 1024, 768, 0}},
      {1080, 1920, false, {0, 555, 1080, 810, 0}},  // a tall screen: the width is filled
      {640, 480, false, {0, 0, 800, 600, 1}},       // smaller than the frame: a cut at 1x
      {801, 601, false, {0, 0, 800, 600, 1}},       // a pixel more is no fraction worth a blur
  };
  for (const Screen& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) +
                 (c.wholeOnly ? " whole only" : ""));
    const Fit fit = FitFrame(c.width, c.height, 800, 600, c.wholeOnly);
    EXPECT_EQ(fit.x, c.expected.x);
    EXPECT_EQ(fit.y, c.expected.y);
    EXPECT_EQ(fit.width, c.expected.width);
    EXPECT_EQ(fit.height, c.expected.height);
    EXPECT_EQ(fit.whole, c.expected.whole);
  }
}

TEST(Fit, AWindowScaleThatDoesNotFitTheWorkAreaTakesTheLargestThatDoes) {
  EXPECT_EQ(ScaleThatFits(2, 800, 600, 1920, 1050), 1);
  EXPECT_EQ(ScaleThatFits(2, 800, 600, 1600, 1200), 2);
  EXPECT_EQ(ScaleThatFits(3, 800, 600, 1600, 1200), 2);
  EXPECT_EQ(ScaleThatFits(4, 800, 600, 3840, 2100), 3);
  EXPECT_EQ(ScaleThatFits(4, 800, 600, 3300, 3000), 4);
  EXPECT_EQ(ScaleThatFits(1, 800, 600, 640, 480), 1);  // 1 is never refused
  EXPECT_EQ(ScaleThatFits(3, 800, 600, 2400, 1799), 2);
}

Image Noise(int width, int height, unsigned seed) {
  Image image = MakeImage(width, height, 0);
  for (Pixel& p : image.pixels) {
    seed = seed * 1103515245u + 12345u;
    p = (seed >> 8) & 0xFFFFFF;
  }
  return image;
}

Image ScaleWhole(const Smooth& smooth, const Image& frame) {
  Image out = MakeImage(smooth.fit.width, smooth.fit.height, 0);
  for (int y = 0; y < out.height; ++y) SmoothRow(smooth, frame, y, 0, out.width, &out.At(0, y));
  return out;
}

TEST(Fit, ASmoothScaleKeepsFlatColoursAndAChangeStaysWithinItsReach) {
  const Fit fit = FitFrame(192, 108, 80, 60, false);  // 1.8, as 800 x 600 on 1920 x 1080
  ASSERT_EQ(fit.whole, 0);
  Smooth smooth;
  PrepareSmooth(smooth, fit, 80, 60);
  const Image flat = ScaleWhole(smooth, MakeImage(80, 60, 0x8040C0));
  for (Pixel p : flat.pixels) ASSERT_EQ(p, 0x8040C0u);

  Image frame = Noise(80, 60, 7);
  const Image before = ScaleWhole(smooth, frame);
  // A blend lies between its neighbours: black and white make a grey, never a colour.
  Image edge = MakeImage(80, 60, 0);
  for (int y = 0; y < 60; ++y)
    for (int x = 40; x < 80; ++x) edge.At(x, y) = 0xFFFFFF;
  for (Pixel p : ScaleWhole(smooth, edge).pixels) {
    ASSERT_EQ(p & 0xFF, (p >> 8) & 0xFF);
    ASSERT_EQ(p & 0xFF, (p >> 16) & 0xFF);
  }

  const Rect changes[] = {{0, 0, 1, 1}, {79, 59, 1, 1}, {10, 20, 5, 3}, {37, 0, 1, 60}};
  for (const Rect& change : changes) {
    SCOPED_TRACE(std::to_string(change.x) + "," + std::to_string(change.y));
    Image changed = frame;
    for (int y = change.y; y < change.y + change.height; ++y)
      for (int x = change.x; x < change.x + change.width; ++x) changed.At(x, y) ^= 0xFFFFFF;
    const Image after = ScaleWhole(smooth, changed);
    Rect reach = Reach(fit, 80, 60, change);
    reach.x -= fit.x;
    reach.y -= fit.y;
    int differing = 0;
    for (int y = 0; y < after.height; ++y)
      for (int x = 0; x < after.width; ++x) {
        if (after.At(x, y) == before.At(x, y)) continue;
        ++differing;
        ASSERT_TRUE(reach.Contains(x, y)) << x << "," << y << " changed outside the reach";
      }
    EXPECT_GT(differing, 0);
  }
}

TEST(Fit, AWholeFactorReachesItsBlocksExactly) {
  const Fit fit = FitFrame(1600, 1200, 800, 600, false);
  EXPECT_EQ(Reach(fit, 800, 600, Rect{10, 20, 3, 4}), (Rect{20, 40, 6, 8}));
  EXPECT_EQ(Reach(fit, 800, 600, Rect{790, 590, 30, 30}), (Rect{1580, 1180, 20, 20}));
  EXPECT_EQ(Reach(fit, 800, 600, Rect{900, 0, 5, 5}), Rect{});
}

}  // namespace
}  // namespace kv::platform
