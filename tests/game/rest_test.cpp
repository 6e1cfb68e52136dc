// A game at rest: what its timers' ticks let go by unseen changes nothing, so that a rested game
// shows and holds, millisecond by millisecond, what one that never rested does, and goes on
// alike once woken.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "fakes/fake_os.h"
#include "game/harness.h"
#include "support/fixtures.h"
#include "window/fgame.h"

namespace kv::test {
namespace {

using platform::EventKind;
using platform::MakeImage;

// All that is seen, heard and kept at one moment: the screen (by the hash of its pixels, taken
// again when a frame changed it), the frames sent, the title, the sounds started, the state and
// the random draws taken.
std::string Moment(const mGame::GameState& s, std::size_t screen) {
  std::string m = std::to_string(screen) + "|" + std::to_string(fake::os.framesSent) + "|" +
                  fake::os.title + "|" + std::to_string(fake::os.played.size());
  for (Int16 v : {s.Temperature, s.Water, s.Level, s.Points, s.Mode, s.Playing, s.WhiskShown,
                  s.RefillArmed, s.SteamCount, s.SwimCount, s.SwimSoundPlayed})
    m += "|" + std::to_string(v.Value());
  return m + "|" + std::to_string(fake::os.drawsTaken);
}

std::size_t ScreenHash() {
  const auto& pixels = fake::os.screen.pixels;
  return std::hash<std::string_view>{}(std::string_view(
      reinterpret_cast<const char*>(pixels.data()), pixels.size() * sizeof(Pixel)));
}

class RestTest : public SaunaTest {
 protected:
  // The moments of every millisecond of a run, and the main ticks that ran.
  struct Run {
    std::vector<std::string> moments;
    std::size_t mainTicks = 0;
    int framesSeen = 0;
    std::size_t screen = 0;
  };

  // Plays the script, whose steps each run the clock on by a few milliseconds.
  Run Play(bool rest, const std::vector<std::function<void()>>& script) {
    likeThePump = rest;
    WritePictures(folder);                          // as the script found them
    std::filesystem::remove_all(folder + "/data");  // no best score from the other run
    Boot();
    Run run;
    recording = &run;
    for (const auto& step : script) {
      step();
      if (HasFatalFailure()) break;
    }
    recording = nullptr;
    run.mainTicks = mainTicks.size();
    return run;
  }

  // Runs the clock on by ms, the moment recorded after each millisecond.
  void For(platform::Millis ms) {
    for (platform::Millis done = 0; done < ms && !fGame::Closed(); ++done) {
      Step();
      if (fake::os.framesSent != recording->framesSeen) {
        recording->framesSeen = fake::os.framesSent;
        recording->screen = ScreenHash();
      }
      recording->moments.push_back(Moment(state, recording->screen));
    }
  }

  Run* recording = nullptr;
};

TEST_F(RestTest, ARestedGameShowsAndGoesOnAsOneThatNeverRested) {
  auto keys = [this](std::initializer_list<GameKey> keyList, bool down) {
    return [this, held = std::vector<GameKey>(keyList), down] {
      for (GameKey key : held) down ? Hold(key) : Release(key);
    };
  };
  auto run = [this](platform::Millis ms) { return [this, ms] { For(ms); }; };
  auto set = [this](std::function<void(mGame::GameState&)> change) {
    return [this, change] { change(state); };
  };
  auto send = [this](EventKind kind) { return [this, kind] { Send(kind); }; };
  auto newSauna = [this](Pixel colour) {
    return [this, colour] { WriteJpeg(folder + "/pics/sauna.jpg", MakeImage(800, 600, colour)); };
  };
  struct Case {
    const char* name;
    std::vector<std::function<void()>> script;
  };
  const Case cases[] = {
      // The losing tick throws and whisks: the steam timer runs, and the whisk shows until the
      // whisk timer's next tick. The sauna's picture changes on disk, and the steam tick's reading
      // of it must show; a pause and an F2 wake the game, and play goes on.
      {"lost with the steam and the whisk",
       {run(25), keys({GameKey::Space, GameKey::A, GameKey::S}, true), run(30),
        set([](mGame::GameState& s) { s.Temperature = 111; }), run(10),
        keys({GameKey::Space, GameKey::A, GameKey::S}, false), run(1700), newSauna(0x205020),
        run(1600), send(EventKind::Pause), run(700), send(EventKind::Pause), run(1300),
        send(EventKind::NewGame), run(15), keys({GameKey::A, GameKey::S, GameKey::Space}, true),
        run(120), keys({GameKey::Space}, false), run(600)}},
      // Lost on the tick that passes the target: the swim runs through at full pace, and the
      // sauna it comes back to shows, lost.
      {"lost on the target's tick",
       {keys({GameKey::A, GameKey::S}, true), run(350),
        set([](mGame::GameState& s) { s.Temperature = 111; }), run(10),
        keys({GameKey::A, GameKey::S}, false), run(3000), send(EventKind::NewGame), run(300)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Run awake = Play(false, c.script);
    const Run rested = Play(true, c.script);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(rested.moments.size(), awake.moments.size());
    for (std::size_t ms = 0; ms < awake.moments.size(); ++ms)
      ASSERT_TRUE(rested.moments[ms] == awake.moments[ms])
          << "they differ at " << ms + 1 << " ms: " << rested.moments[ms] << " vs "
          << awake.moments[ms];
    // The rest was real: most of the lost game's main ticks did not run.
    EXPECT_LT(rested.mainTicks * 2, awake.mainTicks);
  }
}

// The real pump's loop on the fake clock, as the program runs it: it sleeps to the next tick that
// it hands on, never to a resting timer's deadline, and with none to come it waits for the display
// with no end. Each case runs the pump for a span of the clock from where its script left the
// game.
TEST_F(RestTest, ThePumpWakesOnlyForTheTicksItHandsOn) {
  struct Case {
    const char* name;
    std::function<void()> script;
    platform::Millis span;
    bool waitsForever;  // the pump ends up waiting for the display alone
    int leastHandedOn;  // ticks of awake timers that must come in the span
  };
  const Case cases[] = {
      // The cold takes an untouched game: every timer rests.
      {"lost untouched",
       [this] {
         state.Temperature = 59;
         RunFor(20);
       },
       16000, true, 0},
      // The losing tick throws and whisks: the steam and whisk timers tick on.
      {"lost after a throw and a whisk",
       [this] {
         for (GameKey key : {GameKey::Space, GameKey::A, GameKey::S}) Hold(key);
         RunFor(30);
         state.Temperature = 111;
         RunFor(10);
         for (GameKey key : {GameKey::Space, GameKey::A, GameKey::S}) Release(key);
       },
       16000, false, 1},
      {"paused", [this] { Send(EventKind::Pause); }, 16000, true, 0},
      // In play each main tick costs one wake-up.
      {"in play", [] {}, 1000, false, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    likeThePump = true;
    Boot();
    RunFor(20);
    c.script();
    ASSERT_FALSE(HasFatalFailure());
    platform::ForgetPumpedTick();
    fake::os.pumpUntil = fake::os.monotonic + c.span;
    fake::os.pumpWakes = 0;
    fake::os.pumpWaitedForever = false;
    int handedOn = 0;
    for (;;) {
      const platform::Event event = platform::PumpEvent(fGame::main, fake::PumpWaits());
      if (event.kind == platform::EventKind::Close) break;
      ++handedOn;
      for (std::optional<fGame::Event> answer = fGame::Answer(event); answer && !fGame::Closed();
           answer = play::Replayed())
        play::Handle(*answer);
    }
    EXPECT_LE(fake::os.pumpWakes, handedOn) << "wake-ups that handed on no tick";
    EXPECT_EQ(fake::os.pumpWaitedForever, c.waitsForever);
    EXPECT_GE(handedOn, c.leastHandedOn);
  }
}

}  // namespace
}  // namespace kv::test
