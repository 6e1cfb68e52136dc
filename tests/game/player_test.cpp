// What the player has beside the rules: F2 for a new game, the pause, the game's clock at a
// practice speed, and a title that tells a lost or paused game.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>

#include "game/harness.h"
#include "platform/timer.h"
#include "window/fgame.h"

namespace kv::test {
namespace {

using platform::Millis;

const std::string kTitle = "Kiuvola 2004";
// An untouched game scores nothing, enters no table, and its title gives its 0 points alone.
const std::string kLostWithNothing =
    "Kiuvola 2004 \u2013 peli p\u00e4\u00e4ttyi: 0 pistett\u00e4 (F2: uusi peli)";
const std::string kPausedTitle = "Kiuvola 2004 \u2013 tauko (P)";

class PlayerTest : public SaunaTest {
 protected:
  void Lose() {
    state.Temperature = 50;
    Tick();
    ASSERT_EQ(state.Playing, False);
  }
  // The real time of the first tick in ticks at or after t, or -1.
  static Millis FirstAtOrAfter(const std::vector<Millis>& ticks, Millis t) {
    for (Millis at : ticks)
      if (at >= t) return at;
    return -1;
  }
};

// ---- F2

TEST_F(PlayerTest, NewGameIsTheGameJustAfterStartUpAtAnyMoment) {
  struct Moment {
    const char* name;
    std::function<void()> reach;
  };
  const Moment moments[] = {
      {"in play, steaming and whisking with points",
       [this] {
         Hold(GameKey::Space);
         Hold(GameKey::A);
         Hold(GameKey::S);
         Tick(3);
         Release(GameKey::Space);
         Release(GameKey::A);
         Release(GameKey::S);
         ASSERT_GT(state.Points, 0);
         ASSERT_GT(state.SteamCount, 0);
       }},
      {"during a swim",
       [this] {
         WhiskToTheSwim();
         Tick(5);
         ASSERT_EQ(state.Mode, mGame::ModeSwim);
         ASSERT_GT(state.SwimCount, 0);
       }},
      {"while paused",
       [this] {
         Tick(5);
         Send(EventKind::Pause);
         ASSERT_TRUE(Paused());
       }},
      {"after a loss, P struck",
       [this] {
         Lose();
         Tick(3);
         Send(EventKind::Pause);
       }},
      {"after a loss", [this] { Lose(); }},
  };
  for (const Moment& moment : moments) {
    SCOPED_TRACE(moment.name);
    Boot();
    Tick(2);
    moment.reach();
    if (HasFatalFailure()) return;
    // The sprites are not read again: without their files a reading would end the program.
    for (const auto& file : std::filesystem::directory_iterator(folder + "/pics"))
      if (file.path().extension() == ".bmp") std::filesystem::remove(file.path());
    RunFor(3);            // off the main timer's beat
    Tap(GameKey::Space);  // struck before F2: must not throw in the new game
    const int stopsBefore = fake::os.soundsStopped;
    const int framesBefore = fake::os.framesShown;

    Send(EventKind::NewGame);
    const Millis asked = fake::os.monotonic;

    mGame::GameState fresh{};
    fresh.Temperature = 90;
    fresh.Water = 3;
    fresh.Level = 1;
    fresh.Mode = mGame::ModeSauna;
    fresh.Playing = True;
    EXPECT_EQ(std::memcmp(&state, &fresh, sizeof fresh), 0)
        << "heat " << state.Temperature.Value() << " water " << state.Water.Value() << " level "
        << state.Level.Value() << " points " << state.Points.Value() << " mode "
        << state.Mode.Value() << " playing " << state.Playing.Value() << " whisk "
        << state.WhiskShown.Value() << " steam " << state.SteamCount.Value() << " swim "
        << state.SwimCount.Value();
    EXPECT_FALSE(platform::TimerEnabled(fGame::Timer1));
    EXPECT_FALSE(platform::TimerEnabled(fGame::Timer2));
    EXPECT_TRUE(platform::TimerEnabled(fGame::main));
    EXPECT_FALSE(Paused());
    EXPECT_EQ(fake::os.soundsStopped, stopsBefore + 1);
    EXPECT_EQ(fake::os.title, kTitle);
    EXPECT_EQ(fake::os.framesShown, framesBefore) << "F2 draws nothing itself";

    // The main timer started afresh: its next tick is a whole interval after F2, and draws the
    // new game's first frame on the plain sauna, the tap forgotten.
    Tick();
    EXPECT_EQ(mainTicks.back(), asked + 10);
    EXPECT_EQ(fake::os.framesShown, framesBefore + 1);
    EXPECT_TRUE(Near(Shown(400, 100), kSauna)) << std::hex << Shown(400, 100);
    EXPECT_EQ(state.Temperature, 90);
    EXPECT_EQ(state.SteamCount, 0);
    EXPECT_FALSE(platform::TimerEnabled(fGame::Timer1)) << "the tap threw water";
    WritePictures(folder);
  }
}

TEST_F(PlayerTest, NewGamePlaysByTheRulesAgain) {
  Lose();
  Send(EventKind::NewGame);
  WhiskToTheSwim();
  EXPECT_EQ(state.Points, 72) << "the swim of level 1";
  Tick(72);
  EXPECT_EQ(state.Mode, mGame::ModeSauna);
  EXPECT_EQ(state.Level, 2);
}

// ---- The pause

TEST_F(PlayerTest, PauseHoldsEachTimersRemainingTime) {
  Tick(5);
  Hold(GameKey::Space);
  Hold(GameKey::A);
  Tick();
  const Millis started = fake::os.monotonic;  // the steam and the whisk timers start here
  Release(GameKey::Space);
  Release(GameKey::A);
  RunFor(300);
  ASSERT_TRUE(steamTicks.empty());
  ASSERT_EQ(mainTicks.back(), started + 300);

  Send(EventKind::Pause);
  const int frames = fake::os.framesShown;
  const std::size_t ticks = mainTicks.size();
  const auto shown = fGame::pShow.image.pixels;
  Hold(GameKey::I);
  Tap(GameKey::Space);
  state.Water = 2;
  RunFor(5000);
  EXPECT_EQ(mainTicks.size(), ticks);
  EXPECT_TRUE(steamTicks.empty());
  EXPECT_TRUE(whiskTicks.empty());
  EXPECT_EQ(fake::os.framesShown, frames);
  EXPECT_TRUE(fGame::pShow.image.pixels == shown) << "the frame changed while paused";
  EXPECT_EQ(fake::os.title, kPausedTitle);

  Send(EventKind::Pause);
  const Millis resumed = fake::os.monotonic;
  EXPECT_EQ(fake::os.title, kTitle);
  RunFor(1200);
  EXPECT_EQ(mainTicks[ticks], resumed + 10);
  EXPECT_EQ(FirstAtOrAfter(whiskTicks, resumed), resumed + 200);
  EXPECT_EQ(FirstAtOrAfter(steamTicks, resumed), resumed + 700);
  // The tap made while paused was not read; the I still held is.
  EXPECT_EQ(state.SteamCount, 1);
  EXPECT_EQ(state.Water, 3);
}

TEST_F(PlayerTest, PauseHoldsASwim) {
  WhiskToTheSwim();
  Tick(10);
  const Int16 count = state.SwimCount;
  Send(EventKind::Pause);
  RunFor(3000);
  EXPECT_EQ(state.SwimCount, count);
  Send(EventKind::Pause);
  Tick(62);
  EXPECT_EQ(state.Mode, mGame::ModeSauna);
  EXPECT_EQ(state.Level, 2);
}

TEST_F(PlayerTest, TitleTellsALossAndAPauseAndComesBack) {
  Tick(50);
  EXPECT_EQ(fake::os.title, kTitle) << "the title changed in play";
  Send(EventKind::Pause);
  EXPECT_EQ(fake::os.title, kPausedTitle);
  Send(EventKind::Pause);
  EXPECT_EQ(fake::os.title, kTitle);
  Lose();
  EXPECT_EQ(fake::os.title, kLostWithNothing);
  // After a loss P has nothing to hold: neither the title nor the clock changes.
  Send(EventKind::Pause);
  EXPECT_EQ(fake::os.title, kLostWithNothing);
  EXPECT_FALSE(Paused());
  RunFor(100);
  EXPECT_EQ(fake::os.title, kLostWithNothing) << "the title as it was computed";
  Send(EventKind::NewGame);
  EXPECT_EQ(fake::os.title, kTitle);
  Tick(10);
  EXPECT_EQ(fake::os.title, kTitle);
}

TEST_F(PlayerTest, EveryLossSetsTheTitle) {
  struct Loss {
    const char* name;
    std::function<void()> cause;
  };
  const Loss losses[] = {
      {"too cold", [this] { state.Temperature = 59; }},
      {"too hot", [this] { state.Temperature = 111; }},
      {"a throw from an empty bucket",
       [this] {
         state.Water = 0;
         Hold(GameKey::Space);
       }},
  };
  for (const Loss& loss : losses) {
    SCOPED_TRACE(loss.name);
    Boot();
    Tick(3);
    EXPECT_EQ(fake::os.title, kTitle);
    loss.cause();
    Tick();
    EXPECT_EQ(state.Playing, False);
    // None of them scored: none is in the table, so none is a record or a best for the next.
    EXPECT_EQ(fake::os.title, kLostWithNothing);
    Release(GameKey::Space);
  }
}

TEST_F(PlayerTest, StartPausedDrawsTheFirstFrameAndHolds) {
  settings.paused = true;
  Boot();
  RunFor(2000);
  EXPECT_EQ(mainTicks.size(), 1u);
  EXPECT_EQ(fake::os.framesShown, 1);
  EXPECT_TRUE(Paused());
  EXPECT_EQ(fake::os.title, kPausedTitle);
  EXPECT_EQ(state.Temperature, 90);
  Send(EventKind::Pause);
  EXPECT_EQ(fake::os.title, kTitle);
  Tick(5);
  EXPECT_EQ(fake::os.framesShown, 6);

  // F2 on a game started paused ends the pause too, and does not hold again.
  Boot();
  Tick();
  Send(EventKind::NewGame);
  RunFor(100);
  EXPECT_FALSE(Paused());
  EXPECT_EQ(mainTicks.size(), 11u);
}

TEST_F(PlayerTest, FocusPausesOnlyWhenAskedAndNeverEndsAPauseOfP) {
  // By default the focus changes nothing of the clock.
  Tick(2);
  Send(EventKind::FocusLost);
  EXPECT_FALSE(Paused());
  Tick(2);
  Send(EventKind::FocusGained);

  settings.pauseUnfocused = true;
  Boot();
  Tick(2);
  Send(EventKind::FocusLost);
  EXPECT_TRUE(Paused());
  EXPECT_EQ(fake::os.title, kPausedTitle);
  RunFor(500);
  EXPECT_EQ(mainTicks.size(), 2u);
  Send(EventKind::FocusGained);
  EXPECT_FALSE(Paused());
  EXPECT_EQ(fake::os.title, kTitle);
  Tick();

  // A pause of P outlasts a round of the focus, and P ends it.
  Send(EventKind::Pause);
  Send(EventKind::FocusLost);
  Send(EventKind::FocusGained);
  EXPECT_TRUE(Paused());
  RunFor(500);
  EXPECT_EQ(mainTicks.size(), 3u);
  Send(EventKind::Pause);
  EXPECT_FALSE(Paused());
}

TEST_F(PlayerTest, CommandsThatEndOrChangeNothingElse) {
  // The close box and Ctrl+Q alike close the window; the full-screen key goes in and out of
  // full screen and changes nothing of the game.
  Tick(3);
  const int frames = fake::os.framesShown;
  const mGame::GameState before = state;
  Send(EventKind::ToggleFullScreen);
  EXPECT_TRUE(fake::os.fullScreen);
  EXPECT_FALSE(Paused());
  EXPECT_FALSE(fGame::Closed());
  Send(EventKind::ToggleFullScreen);
  EXPECT_FALSE(fake::os.fullScreen);
  EXPECT_EQ(state.Temperature, before.Temperature);
  EXPECT_EQ(state.Points, before.Points);
  Tick();
  EXPECT_EQ(fake::os.framesShown, frames + 1);
  Lose();
  Send(EventKind::Pause);
  Send(EventKind::Close);
  EXPECT_TRUE(fGame::Closed());
  EXPECT_EQ(fGame::Answer(EventOf(EventKind::Pause)), std::nullopt);
  EXPECT_EQ(fGame::NextEvent(), fGame::Event::Closed);
}

// ---- The speed

TEST_F(PlayerTest, SpeedSetsThePaceOfEveryTimer) {
  struct Case {
    int speed;
    std::size_t ticksIn3s;  // the main timer's ticks in 3 s of real time
    Millis steam, whisk;    // real time from a throw with A to each timer's tick
  };
  const Case cases[] = {
      {100, 300, 1000, 500},
      {50, 150, 2000, 1000},
      {33, 99, 3030, 1515},
      {10, 30, 10000, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    settings.speed = c.speed;
    Boot();
    RunFor(3000);
    EXPECT_EQ(mainTicks.size(), c.ticksIn3s);
    // Ticks a whole, even interval apart, with nothing drifting.
    const Millis interval = 1000 / c.speed;
    if (c.speed != 33) {
      for (std::size_t i = 0; i < mainTicks.size(); ++i)
        ASSERT_EQ(mainTicks[i], static_cast<Millis>(i + 1) * interval) << i;
    }
    Hold(GameKey::Space);
    Hold(GameKey::A);
    Tick();
    const Millis thrown = fake::os.monotonic;
    Release(GameKey::Space);
    Release(GameKey::A);
    RunFor(c.steam + 50);
    // Where the pace does not divide a second, the real millisecond may fall one either way.
    const double slack = 100 % c.speed == 0 ? 0 : 1;
    EXPECT_NEAR(FirstAtOrAfter(steamTicks, thrown), thrown + c.steam, slack);
    EXPECT_NEAR(FirstAtOrAfter(whiskTicks, thrown), thrown + c.whisk, slack);
  }
  settings.speed = 100;
}

}  // namespace
}  // namespace kv::test
