// The swim after a passed target, and the next level.
#include <gtest/gtest.h>

#include "game/harness.h"
#include "window/fgame.h"

namespace kv::test {
namespace {

// Follows the game from the tick that passes the target, through the swim, to the first sauna
// ticks of the next level. PassTheTarget leads in: from 70 points one tick with A and S makes 72,
// and the keys are released so that they do not score later. The swim then takes 72 ticks, 71 with
// a frame and a last one that only changes the level, which is where the tests' Tick(72) comes
// from.
class SwimTest : public SaunaTest {
 protected:
  // Scores the last two points of level 1 on one tick; the swim starts on the next.
  void PassTheTarget() {
    state.Points = 70;
    Hold(GameKey::A);
    Hold(GameKey::S);
    Tick();
    Release(GameKey::A);
    Release(GameKey::S);
    ASSERT_EQ(state.Mode, mGame::ModeSwim);
  }
};

TEST_F(SwimTest, SeventyOneSwimFramesOneSoundThenTheNextLevel) {
  state.Water = 1;  // a unit left: the next level fills the bucket again
  PassTheTarget();
  const long long frames = fake::os.framesShown;
  for (int frame = 1; frame <= 71; ++frame) {
    Tick();
    ASSERT_EQ(state.SwimCount, frame);
    ASSERT_TRUE(Near(Shown(210, 550), kSwim)) << "the swim picture alone, frame " << frame;
    ASSERT_TRUE(Near(Shown(10, 590), kSwim)) << "no gauge, frame " << frame;
  }
  EXPECT_EQ(fake::os.framesShown, frames + 71);
  EXPECT_EQ(fake::os.played, std::vector<std::string>{folder + "/sounds/uimaan.WAV"});

  Tick();  // the level changes without a frame
  EXPECT_EQ(fake::os.framesShown, frames + 71);
  EXPECT_EQ(state.Mode, mGame::ModeSauna);
  EXPECT_EQ(state.Level, 2);
  EXPECT_EQ(state.Points, 0);
  EXPECT_EQ(state.Temperature, 90);
  EXPECT_EQ(state.Water, 3);
  EXPECT_EQ(state.SwimCount, 0);
  EXPECT_EQ(state.SwimSoundPlayed, False);

  Tick();
  EXPECT_TRUE(Near(Shown(400, 100), kSauna));
  EXPECT_TRUE(Near(Shown(210, 550), kBucket[3]));

  // Level 2 ends past 90.
  state.Points = 88;
  Hold(GameKey::A);
  Hold(GameKey::S);
  // 88 + 2 is 90, which only meets the target of level 2; the next tick makes 92 and passes it.
  Tick();
  EXPECT_EQ(state.Mode, mGame::ModeSauna);
  Tick();
  EXPECT_EQ(state.Mode, mGame::ModeSwim);
}

TEST_F(SwimTest, ThePlayerStateCarriesOverToTheNextLevel) {
  // Five throws towards the next unit, kept through the level change: three more make 8 and leave
  // the water alone, and the fourth makes 9 and takes one.
  state.SteamCount = 5;
  PassTheTarget();
  Tick(72);
  ASSERT_EQ(state.Level, 2);
  EXPECT_EQ(state.SteamCount, 5);
  EXPECT_EQ(state.WhiskShown, False) << "the whisk timer ticked during the swim";
  EXPECT_EQ(state.RefillArmed, True);
  Hold(GameKey::Space);
  Tick(3);
  EXPECT_EQ(state.Water, 3);
  Tick();
  EXPECT_EQ(state.Water, 2) << "the fourth throw of the new level is the ninth since a unit";
}

TEST_F(SwimTest, NoKeyIsReadDuringTheSwimEscapeWaitsForTheSauna) {
  PassTheTarget();
  Tick(10);
  Tap(GameKey::Escape);
  // With the 10 ticks before the tap this makes the full 72, so the next tick is the first to poll
  // keys again.
  Tick(62);
  EXPECT_FALSE(fGame::Closed());
  EXPECT_EQ(state.Mode, mGame::ModeSauna);
  Tick();
  EXPECT_TRUE(fGame::Closed());
}

TEST_F(SwimTest, AGameLostOnTheTickOfTheTargetComesBackLost) {
  // Too hot on the tick that also scores. The swim still runs, and the level change puts the heat
  // back to 90 but leaves Playing as it was.
  state.Temperature = 111;
  PassTheTarget();
  ASSERT_EQ(state.Playing, False);
  Tick(72);
  EXPECT_EQ(state.Mode, mGame::ModeSauna);
  EXPECT_EQ(state.Level, 2);
  EXPECT_EQ(state.Playing, False);
  Hold(GameKey::Space);
  Hold(GameKey::A);
  Hold(GameKey::S);
  Tick(20);
  EXPECT_EQ(state.Temperature, 90) << "the new level's values stay; no key is read";
  EXPECT_EQ(state.Points, 0);
  EXPECT_EQ(state.Mode, mGame::ModeSauna);
  EXPECT_TRUE(Near(Shown(400, 100), kSauna));
}

}  // namespace
}  // namespace kv::test
