// What a sauna frame shows, and where.
#include <gtest/gtest.h>

#include <cmath>

#include "game/harness.h"
#include "platform/text.h"
#include "window/fgame.h"

namespace kv::test {
namespace {

using SceneTest = SaunaTest;

bool Black(Pixel p) { return p == 0; }

TEST_F(SceneTest, TheFrameHasGaugeBucketAndBackgroundInPlace) {
  Tick();
  EXPECT_TRUE(Near(Shown(400, 100), kSauna));
  EXPECT_EQ(Shown(10, 590), kGauge);
  EXPECT_TRUE(Near(Shown(3 + kSpriteClearFrom + 2, 590), kSauna)) << "the mask lets it through";
  EXPECT_EQ(Shown(210, 550), kBucket[3]);
  EXPECT_TRUE(Near(Shown(490, 500), kSauna)) << "no whisk before A";
  // The gauge reaches past the drawing area: its last visible row is the display's 596th.
  EXPECT_EQ(Shown(10, 595), kGauge);
  const auto& client = fake::os.screen;
  EXPECT_EQ(client.At(12, 598), 0xD4D0C8u) << "the sunken edge stays as it is";
  EXPECT_EQ(client.At(12, 599), 0xFFFFFFu);
}

TEST_F(SceneTest, TheBucketShowsTheWaterLeft) {
  for (int water = 0; water <= 3; ++water) {
    state.Water = water;
    Tick();
    EXPECT_EQ(Shown(210, 550), kBucket[water]) << water;
  }
}

TEST_F(SceneTest, TheNeedlePointsAtTheTemperature) {
  struct Case {
    int temperature;
    double endX, endY;  // pixels
  };
  // The lost game's needle hangs straight down.
  for (const Case c : {Case{60, 46.79, 509.37}, Case{90, 72.75, 516.02}, Case{110, 80.52, 531.94},
                       Case{20, 53.75, 559.86}}) {
    Boot();
    state.Temperature = c.temperature;
    Tick();
    Tick();  // the second frame too: the white readouts leave the needle black
    // Along the needle, from its start near (52.67, 534.18) to its end.
    for (double t : {0.3, 0.6, 0.95}) {
      const int x = static_cast<int>(std::lround(52.67 + t * (c.endX - 52.67)));
      const int y = static_cast<int>(std::lround(534.18 + t * (c.endY - 534.18)));
      EXPECT_TRUE(Black(Shown(x, y))) << c.temperature << " at " << x << "," << y;
    }
    // Past its end the gauge shows again.
    const int bx = static_cast<int>(std::lround(52.67 + 1.25 * (c.endX - 52.67)));
    const int by = static_cast<int>(std::lround(534.18 + 1.25 * (c.endY - 534.18)));
    EXPECT_FALSE(Black(Shown(bx, by))) << c.temperature;
  }
}

TEST_F(SceneTest, TheNeedleShowsTheHeatBeforeTheTickTheReadoutAfter) {
  Hold(GameKey::Space);
  Tick();  // 90 -> 93
  ASSERT_EQ(state.Temperature, 93);
  const auto frame = fake::os.screen.pixels;

  mGame::DrawScene(-(2 * 90) - 45);
  EXPECT_EQ(fake::os.screen.pixels, frame) << "needle of 90 and readout of 93";
  mGame::DrawScene(-(2 * 93) - 45);
  EXPECT_NE(fake::os.screen.pixels, frame);
  state.Temperature = 90;
  mGame::DrawScene(-(2 * 90) - 45);
  EXPECT_NE(fake::os.screen.pixels, frame);
}

TEST_F(SceneTest, TheReadoutsAreWhiteTextInTheBottomBand) {
  Tick();
  auto whiteIn = [&](int x0, int x1) {
    int white = 0;
    for (int y = 540; y < 565; ++y)
      for (int x = x0; x < x1; ++x) white += Shown(x, y) == 0xFFFFFF;
    return white;
  };
  EXPECT_GT(whiteIn(160, 200), 5) << "the number of \"Lämpö 90\"";
  EXPECT_GT(whiteIn(322, 400), 30) << "\"Pisteet 0\"";
  EXPECT_EQ(whiteIn(400, 470), 0);
  EXPECT_EQ(whiteIn(300, 321), 0) << "the readout begins at pixel 322";
}

}  // namespace
}  // namespace kv::test

namespace kv::test {
namespace {

// The white pixels of text as the text code draws it with the back buffer's state, on black.
platform::Image TextAlone(double x, double y, const char* text) {
  platform::DrawState drawing = fGame::pBufferDrawing;
  drawing.currentX = x;
  drawing.currentY = y;
  drawing.fontName = "Arial";
  drawing.fontSize = 10;
  drawing.foreColour = 0xFFFFFF;
  platform::Surface alone = platform::MakeSurface(fGame::kBufferWidth, fGame::kBufferHeight, 0);
  alone.area = fGame::pBuffer.area;
  EXPECT_TRUE(platform::Print(alone, drawing, text));
  return alone.image;
}

TEST_F(SceneTest, TheReadoutsSayWhatTheTextCodeDrawsAtTheirPlaces) {
  Tick();
  struct Readout {
    double x, y;
    const char* text;
    int from, to;  // the columns that are its own
  };
  // The readouts' white pixels are exactly those that the text drawn alone covers fully.
  for (const Readout r : {Readout{100, 530, "L\u00e4mp\u00f6 90", 80, 300},
                          Readout{300, 530, "Pisteet 0", 300, 480}}) {
    SCOPED_TRACE(r.text);
    const platform::Image alone = TextAlone(r.x, r.y, r.text);
    const platform::Rect& area = fGame::pBuffer.area;
    int full = 0, wrong = 0;
    for (int y = 520; y < 575; ++y)
      for (int x = r.from; x < r.to; ++x) {
        const bool want = alone.At(area.x + x, area.y + y) == 0xFFFFFF;
        full += want;
        wrong += want != (Shown(x, y) == 0xFFFFFF);
      }
    EXPECT_GT(full, 20);
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
}  // namespace kv::test
