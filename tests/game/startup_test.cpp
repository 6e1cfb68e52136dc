// Start-up: the order pictures are read in, the sounds and the starting values.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/motor.h"
#include "game/harness.h"
#include "platform/timer.h"
#include "window/fgame.h"

namespace kv::test {
namespace {

using StartupTest = SaunaTest;

TEST_F(StartupTest, SetsStartingValuesRegistersSoundsAndDrawsNothing) {
  EXPECT_EQ(state.Temperature, 90);
  EXPECT_EQ(state.Water, 3);
  EXPECT_EQ(state.Level, 1);
  EXPECT_EQ(state.Mode, mGame::ModeSauna);
  EXPECT_EQ(state.Playing, True);
  EXPECT_EQ(state.Points, 0);
  EXPECT_EQ(state.RefillArmed, False);

  // The sprites hold their pictures at their own sizes; nothing reached the display yet.
  EXPECT_EQ(fGame::pPicture[1].image.width, 150);
  EXPECT_EQ(fGame::pMask[5].image.height, 96);
  EXPECT_EQ(fGame::pPicture[6].image.width, 0);
  EXPECT_EQ(fake::os.framesShown, 0);
  EXPECT_TRUE(fake::os.played.empty());
  EXPECT_FALSE(platform::TimerEnabled(fGame::Timer1));
  EXPECT_FALSE(platform::TimerEnabled(fGame::Timer2));
  EXPECT_TRUE(platform::TimerEnabled(fGame::main));

  // What each slot plays is the path it was registered with, or nothing.
  for (int slot = 0; slot < mMotor::kSoundSlots; ++slot) mMotor::PlaySound(slot);
  ASSERT_EQ(fake::os.played.size(), static_cast<std::size_t>(mMotor::kSoundSlots));
  EXPECT_EQ(fake::os.played[2], folder + "/sounds/loppu_vesi.WAV");
  EXPECT_EQ(fake::os.played[3], folder + "/sounds/tannehan_jaatuu.WAV");
  EXPECT_EQ(fake::os.played[4], folder + "/sounds/uimaan.WAV");
  EXPECT_EQ(fake::os.played[5], folder + "/sounds/liian_kuuma.WAV");
  // (Slot 20 is left out: the engine tests register a sound there, and the bank lives as long
  // as the program.)
  for (int slot : {0, 1, 6, 19}) EXPECT_EQ(fake::os.played[slot], "") << slot;
}

// Each picture, missing with all after it: the report names exactly that one, so the files are
// read in this order and nothing after a failure is tried.
TEST_F(StartupTest, FirstUnreadablePictureStopsTheStartNamingIt) {
  const char* order[] = {"mittarik.bmp",   "mittarim.bmp",     "taynna.bmp", "sankom.bmp",
                         "puolityhja.bmp", "melkeintyhja.bmp", "tyhja.bmp",  "vihta.bmp",
                         "vihtam.bmp",     "sauna.jpg"};
  for (std::size_t missing = 0; missing < std::size(order); ++missing) {
    std::filesystem::remove_all(folder + "/pics");
    WritePictures(folder);
    for (std::size_t later = missing; later < std::size(order); ++later)
      std::filesystem::remove(folder + "/pics/" + order[later]);
    Boot(false);
    EXPECT_EXIT(mGame::StartGame(), ::testing::ExitedWithCode(1),
                std::string("run-time error: File not found: .*/pics/") + order[missing])
        << order[missing];
  }
}

}  // namespace
}  // namespace kv::test
