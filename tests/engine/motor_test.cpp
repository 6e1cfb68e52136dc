// The engine over the window's surfaces: framing a frame, sprites, sound slots, keys, text, lines.
#include "engine/motor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "game/harness.h"
#include "platform/input.h"
#include "support/fixtures.h"
#include "window/fgame.h"

namespace kv::test {
namespace {

using platform::Image;
using platform::MakeImage;
using namespace kv::mMotor;

class MotorTest : public SaunaTest {
 protected:
  void SetUp() override {
    folder = MakeTempFolder();
    std::filesystem::create_directories(folder + "/pics");
    Boot(false);
  }
  std::string Pic(const std::string& name) const { return folder + "/pics/" + name; }
};

// Every pixel different, so a misplaced copy cannot go unseen.
Image Pattern(int w, int h) {
  Image image = MakeImage(w, h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.At(x, y) =
          static_cast<Pixel>((x * 7 + y * 131) & 0xFF) << 16 | (x & 0xFF) << 8 | (y & 0xFF);
  return image;
}

TEST_F(MotorTest, PresentCopiesTheBuffersCornerInsideTheEdge) {
  fGame::pBuffer.image = Pattern(fGame::kBufferWidth, fGame::kBufferHeight);
  const Image edgeBefore = fGame::pShow.image;
  PresentBuffer();
  const Image& client = fake::os.screen;
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) {
      const bool inside = x >= 2 && y >= 2 && x < 798 && y < 598;
      const Pixel expected = inside ? fGame::pBuffer.image.At(x - 2, y - 2) : edgeBefore.At(x, y);
      ASSERT_EQ(client.At(x, y), expected) << x << "," << y;
    }
  EXPECT_EQ(client.At(0, 0), 0x808080u);
  EXPECT_EQ(client.At(1, 1), 0x404040u);
  EXPECT_EQ(client.At(799, 599), 0xFFFFFFu);
  EXPECT_EQ(fake::os.framesShown, 1);
}

TEST_F(MotorTest, BackgroundPictureAndBaseColour) {
  WriteBmp(Pic("small.bmp"), MakeImage(400, 300, 0x123456));
  SetBackground("small.bmp", 0xFFFFFF);  // the colour is ignored with a file
  ClearBuffer();
  PresentBuffer();
  EXPECT_EQ(fGame::pBuffer.image.At(399, 299), 0x123456u);
  EXPECT_EQ(fGame::pBuffer.image.At(400, 0), platform::ToPixel(fGame::pBuffer.backColour));

  SetBackground("", 0);  // keeps the picture, the base colour goes black
  ClearBuffer();
  PresentBuffer();
  EXPECT_EQ(fGame::pBuffer.image.At(10, 10), 0x123456u);
  EXPECT_EQ(Shown(500, 500), 0u);
  EXPECT_EQ(Shown(0, 0), 0x123456u);
}

TEST_F(MotorTest, SpritesCompositeThroughTheirMasks) {
  // A mask with black, white and a grey that is neither; a picture black under the white.
  Image mask = MakeImage(8, 8, 0xFFFFFF), picA = MakeImage(8, 8, 0), picB = MakeImage(8, 8, 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 4; ++x) {
      mask.At(x, y) = x == 3 ? 0x808080 : 0;
      picA.At(x, y) = 0x3060F0;
      picB.At(x, y) = 0x0F0F0F;
    }
  WriteBmp(Pic("m.bmp"), mask);
  WriteBmp(Pic("a.bmp"), picA);
  WriteBmp(Pic("b.bmp"), picB);
  LoadSprite("a.bmp", "m.bmp", 0);
  LoadSprite("b.bmp", "m.bmp", 14);

  fGame::pBuffer.image = Pattern(fGame::kBufferWidth, fGame::kBufferHeight);
  const Image background = fGame::pBuffer.image;
  DrawSprite(20, 30, 8, 8, 0);
  DrawSprite(40, 30, 8, 8, 14);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(fGame::pBuffer.image.At(20 + x, 30 + y),
                (background.At(20 + x, 30 + y) & mask.At(x, y)) ^ picA.At(x, y));
      EXPECT_EQ(fGame::pBuffer.image.At(40 + x, 30 + y),
                (background.At(40 + x, 30 + y) & mask.At(x, y)) ^ picB.At(x, y));
    }
  EXPECT_EQ(fGame::pBuffer.image.At(28, 30), background.At(28, 30)) << "nothing beyond the block";
}

TEST_F(MotorTest, ASpriteBelowTheDrawingAreaShowsOnlyItsTop) {
  WriteBmp(Pic("m.bmp"), MakeImage(20, 20, 0));
  WriteBmp(Pic("p.bmp"), MakeImage(20, 20, 0x00FF00));
  LoadSprite("p.bmp", "m.bmp", 3);
  fGame::pBuffer.image = MakeImage(fGame::kBufferWidth, fGame::kBufferHeight, 0);
  DrawSprite(100, 590, 20, 20, 3);
  PresentBuffer();
  EXPECT_EQ(Shown(105, 595), 0x00FF00u);
  EXPECT_EQ(fake::os.screen.At(102 + 5, 598), 0xD4D0C8u);
  EXPECT_EQ(fGame::pBuffer.image.At(105, 609), 0x00FF00u) << "the buffer holds it all";
}

// A frame like the one on screen is neither drawn nor sent; one that differs is drawn again only
// where it differs, and the display then holds exactly what drawing it from scratch gives.
class FrameTest : public SaunaTest {
 protected:
  struct Step {
    int temperature, water, points;
    bool whisk;
    const char* background;
  };
  void Draw(const Step& step) {
    state.Temperature = step.temperature;
    state.Water = step.water;
    state.Points = step.points;
    state.WhiskShown = step.whisk ? True : False;
    SetBackground(step.background, 0);
    mGame::DrawScene(-(2.0 * step.temperature) - 45);
  }
};

TEST_F(FrameTest, AFrameLikeTheLastIsNeitherDrawnNorSent) {
  const Step step{90, 3, 0, false, "sauna.jpg"};
  Draw(step);
  EXPECT_EQ(fake::os.framesSent, 1);
  fGame::pBuffer.image.At(400, 100) = 0x010203;  // a mark a redraw would wipe out
  Draw(step);
  Draw(step);
  EXPECT_EQ(fake::os.framesShown, 3) << "every frame is presented";
  EXPECT_EQ(fake::os.framesSent, 1) << "but only the first reached the screen";
  EXPECT_EQ(fGame::pBuffer.image.At(400, 100), 0x010203u) << "and none was drawn again";
}

// Also where the window holds the background pictures and puts a new one's plain rows itself,
// before the rest is drawn: the screen and the buffer end the same, and what the window's copy
// took in from the buffer is what the screen showed.
TEST_F(FrameTest, ChangedFramesEndAsIfDrawnFromScratch) {
  const std::vector<std::vector<Step>> runs = {
      {{90, 3, 0, false, "sauna.jpg"}, {91, 3, 2, false, "sauna.jpg"}},     // needle, points
      {{90, 3, 0, false, "sauna.jpg"}, {90, 2, 0, true, "sauna.jpg"}},      // bucket, whisk
      {{90, 3, 0, true, "sauna.jpg"}, {90, 3, 0, false, "sauna.jpg"}},      // whisk gone
      {{60, 1, 70, false, "sauna.jpg"}, {110, 0, 8, false, "saunah.jpg"}},  // steam
      {{95, 3, 4, true, "saunah.jpg"},
       {95, 3, 4, true, "sauna.jpg"},
       {58, 3, 6, true, "sauna.jpg"}},
      {{90, 3, 0, false, "sauna.jpg"},  // steam, its end, steam again, each with the readouts new
       {93, 3, 1, true, "saunah.jpg"},
       {92, 3, 1, false, "sauna.jpg"},
       {97, 2, 2, true, "saunah.jpg"}},
  };
  for (const bool held : {false, true}) {
    for (std::size_t i = 0; i < runs.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "run " << i << (held ? ", pictures held" : ""));
      Boot();
      fake::os.holdsPictures = held;
      for (const Step& step : runs[i]) Draw(step);
      const Image incremental = fake::os.screen;
      const Image buffer = fGame::pBuffer.image;
      const int catchUps = fake::os.catchUps;
      const int mismatches = fake::os.plainMismatches;
      Boot();  // fresh surfaces: the last step drawn from scratch
      Draw(runs[i].back());
      ASSERT_EQ(incremental.pixels, fake::os.screen.pixels);
      for (int y = 0; y < 596; ++y) {
        for (int x = 0; x < 796; ++x) {
          ASSERT_EQ(buffer.At(x, y), fGame::pBuffer.image.At(x, y))
              << "buffer at " << x << "," << y;
        }
      }
      EXPECT_EQ(mismatches, 0);
      // Each new background after the first frame leaves its plain rows to the window.
      const bool newBackground =
          runs[i][0].background != runs[i].back().background || runs[i].size() > 2;
      EXPECT_EQ(catchUps > 0, held && newBackground);
    }
  }
}

TEST_F(FrameTest, NewSpritePicturesAreDrawnEvenWhereTheCallsAreTheSame) {
  Draw({90, 3, 0, false, "sauna.jpg"});
  const Pixel gauge = Shown(10, 500);
  Image other = MakeImage(150, 150, 0x0000FF);
  WriteBmp(folder + "/pics/mittarik.bmp", other);
  LoadSprite("mittarik.bmp", "mittarim.bmp", mGame::SlotMeter);
  Draw({90, 3, 0, false, "sauna.jpg"});
  EXPECT_NE(Shown(10, 500), gauge);
  EXPECT_EQ(Shown(10, 500), 0x0000FFu);
}

TEST_F(MotorTest, SlotsOutOfRangeStopTheGame) {
  WriteBmp(Pic("p.bmp"), MakeImage(2, 2, 0));
  const char* report = "run-time error: Subscript out of range";
  for (std::int16_t slot : {std::int16_t{-1}, std::int16_t{15}, std::int16_t{32767}}) {
    EXPECT_EXIT(LoadSprite("p.bmp", "p.bmp", slot), ::testing::ExitedWithCode(1), report) << slot;
    EXPECT_EXIT(DrawSprite(0, 0, 2, 2, slot), ::testing::ExitedWithCode(1), report) << slot;
  }
  for (std::int16_t slot : {std::int16_t{-1}, std::int16_t{21}}) {
    EXPECT_EXIT(RegisterSound("x.WAV", slot), ::testing::ExitedWithCode(1), report) << slot;
    EXPECT_EXIT(PlaySound(slot), ::testing::ExitedWithCode(1), report) << slot;
  }
  LoadSprite("p.bmp", "p.bmp", 14);
  RegisterSound("x.WAV", 20);
  PlaySound(20);
  PlaySound(0);  // an empty slot plays nothing, quietly
  EXPECT_EQ(fake::os.played, (std::vector<std::string>{folder + "/sounds/x.WAV", ""}));
}

TEST_F(MotorTest, AMissingPictureStopsTheGameNamingIt) {
  EXPECT_EXIT(SetBackground("poissa.jpg", 0), ::testing::ExitedWithCode(1),
              "run-time error: File not found: " + folder + "/pics/poissa.jpg");
}

TEST_F(MotorTest, KeyDownAnswersMinusOneOrZero) {
  Tap(GameKey::O);
  EXPECT_EQ(KeyDown(kKeyO), -1);
  EXPECT_EQ(KeyDown(kKeyO), 0);
  Hold(GameKey::Escape);
  EXPECT_EQ(KeyDown(kKeyEscape), -1);
  EXPECT_EQ(KeyDown(kKeyEscape), -1);
  EXPECT_EQ(KeyDown(66), 0) << "a key the game does not read";
}

TEST_F(MotorTest, TextDefaultsAndColourStayWhileLinesKeepTheirOwn) {
  fGame::pBuffer.image = MakeImage(fGame::kBufferWidth, fGame::kBufferHeight, 0x202020);
  DrawText(100, 530, "Lämpö 90", "", 0, 0xFFFFFF);
  EXPECT_EQ(fGame::pBufferDrawing.fontName, "Arial");
  EXPECT_EQ(fGame::pBufferDrawing.fontSize, 8);
  EXPECT_EQ(fGame::pBufferDrawing.fontWeight, 700);
  DrawText(100, 600, "x", "Arial", 10, 0xFFFFFF);
  EXPECT_EQ(fGame::pBufferDrawing.fontSize, 10);

  // The text starts at (100, 530) units = pixel (107.5, 544.45).
  int left = 9999, top = 9999;
  for (int y = 500; y < 600; ++y)
    for (int x = 50; x < 250; ++x)
      if (fGame::pBuffer.image.At(x, y) != 0x202020u) {
        left = std::min(left, x);
        top = std::min(top, y);
      }
  EXPECT_GE(left, 107);
  EXPECT_LE(left, 111);
  EXPECT_GE(top, 544);
  EXPECT_LE(top, 550);

  SetPenWidth(1);
  DrawLine(300, 100, 300, 200, 0);
  EXPECT_EQ(fGame::pBufferDrawing.foreColour, 0xFFFFFFu);
  EXPECT_EQ(fGame::pBuffer.image.At(322, 150), 0u) << "x 300 units is pixel 322.5";
}

TEST_F(MotorTest, PenWidthThreeIsThreePixelsThick) {
  auto thickness = [&](std::int16_t width) {
    fGame::pBuffer.image = MakeImage(fGame::kBufferWidth, fGame::kBufferHeight, 0xFFFFFF);
    SetPenWidth(width);
    DrawLine(100, 100, 100, 200, 0);
    int dark = 0;
    for (int x = 90; x < 130; ++x) dark += fGame::pBuffer.image.At(x, 150) == 0;
    return dark;
  };
  EXPECT_EQ(thickness(3), 3);
  EXPECT_EQ(thickness(1), 1);
}

}  // namespace
}  // namespace kv::test
