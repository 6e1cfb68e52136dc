// The game's sounds through the real sound code on SDL's disk audio device (no sound card; what
// would be heard goes to a file): a missing, an empty and a damaged file each play as silence,
// and the game goes on by its rules.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "fakes/fake_os.h"
#include "game/harness.h"
#include "platform/sound.h"
#include "support/fixtures.h"
#include "window/fgame.h"

namespace kv::test {
namespace {

using platform::EventKind;

class SoundFilesTest : public SaunaTest {
 protected:
  void SetUp() override {
    SaunaTest::SetUp();
    played = folder + "/played.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", played.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "2", 1);
    const std::string sounds = folder + "/sounds/";
    std::filesystem::create_directories(sounds);
    // The swim's uimaan.WAV is missing.
    WriteFile(sounds + "liian_kuuma.WAV", "");
    // A header cut off in its format chunk.
    WriteFile(sounds + "tannehan_jaatuu.WAV",
              std::string("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01", 21));
    // A whole header whose data chunk claims far more than the file holds, with 37 bytes of
    // silence after it: what of them plays is silent, while the header itself, played as sound,
    // would not be. (How much of them is heard depends on the device thread's timing.)
    std::string claims("RIFF", 4);
    Put32(claims, 0x7FFFFFF0);
    claims += "WAVEfmt ";
    Put32(claims, 16);
    Put16(claims, 1);
    Put16(claims, 2);
    Put32(claims, 44100);
    Put32(claims, 44100 * 4);
    Put16(claims, 4);
    Put16(claims, 16);
    claims += "data";
    Put32(claims, 0x7FFFFFC0);
    claims += std::string(37, '\0');
    WriteFile(sounds + "loppu_vesi.WAV", claims);
    platform::InitSound();
    ASSERT_TRUE(std::filesystem::exists(played)) << "the disk device did not open";
  }
  void TearDown() override {
    platform::ShutdownSound();
    for (const char* name : {"SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE", "SDL_DISKAUDIODELAY"})
      unsetenv(name);
    SaunaTest::TearDown();
  }

  std::string played;  // what the device was given, as it would have been heard

  // A lost game stays on screen, redrawn; F2 starts the next.
  void ExpectLostThenNewGame(const char* sound) {
    SCOPED_TRACE(sound);
    ASSERT_EQ(state.Playing, False);
    const int frames = fake::os.framesShown;
    Tick(20);
    EXPECT_EQ(fake::os.framesShown, frames + 20);
    Send(EventKind::NewGame);
    Tick();
    EXPECT_EQ(state.Playing, True);
    EXPECT_EQ(state.Temperature, 90);
  }
};

TEST_F(SoundFilesTest, MissingEmptyAndDamagedSoundsPlayAsSilenceAndTheGameGoesOn) {
  // Missing: the swim plays through and the next level starts.
  state.Points = 70;
  WhiskToTheSwim();
  Tick(72);
  EXPECT_EQ(state.Mode, mGame::ModeSauna);
  EXPECT_EQ(state.Level, 2);

  // Empty: too hot.
  state.Temperature = 111;
  Tick();
  ExpectLostThenNewGame("liian_kuuma.WAV");

  // A cut header: too cold.
  state.Temperature = 59;
  Tick();
  ExpectLostThenNewGame("tannehan_jaatuu.WAV");

  // A header that lies: the bucket is empty.
  state.Water = 0;
  Hold(GameKey::Space);
  Tick();
  Release(GameKey::Space);
  ExpectLostThenNewGame("loppu_vesi.WAV");

  EXPECT_FALSE(fGame::Closed());
  EXPECT_TRUE(fake::os.played.empty()) << "the sounds went to the fake, not to the sound code";
  platform::ShutdownSound();
  const std::string heard = ReadFile(played);
  EXPECT_FALSE(heard.empty()) << "the device was never run";
  EXPECT_EQ(heard.find_first_not_of('\0'), std::string::npos) << "a broken file was played";
}

}  // namespace
}  // namespace kv::test
