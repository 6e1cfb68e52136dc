// A sauna to test in: fixture pictures of known colours in a fresh program folder, the fake
// system, and ticks driven through the real timers on a scripted clock.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "fakes/fake_os.h"
#include "game/game.h"
#include "platform/input.h"
#include "platform/raster.h"
#include "platform/video.h"
#include "play/play.h"
#include "window/fgame.h"

namespace kv::test {

using GameKey = platform::Key;  // the keys that the rules read
using platform::Pixel;

// Backgrounds: flat colours, so a pixel tells which picture is showing.
constexpr Pixel kSauna = 0x603018;
constexpr Pixel kSteam = 0xB0B0B0;
constexpr Pixel kSwim = 0x2060A0;
// Sprites: each a flat colour inside its mask; the masks leave a transparent strip.
constexpr Pixel kGauge = 0x00C000;
constexpr Pixel kWhisk = 0x00A0A0;
constexpr Pixel kBucket[4] = {0x400000, 0x800000, 0xC00000, 0xF00000};  // empty .. full
constexpr int kSpriteClearFrom = 140;  // columns of a 150-wide sprite mask that stay white
constexpr int kBucketClearFrom = 88;   // the same for the 96-wide bucket

// Writes the fixture pictures into folder + "/pics", all but those named in skip.
void WritePictures(const std::string& folder, std::initializer_list<std::string> skip = {});

// True if every channel is within tolerance (JPEG leaves a step or two on flat colours).
bool Near(Pixel a, Pixel b, int tolerance = 4);

// The game's clock is held: paused by P, by the focus, or a replay by P.
inline bool Paused() { return play::Held(play::Now()); }

class SaunaTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A fresh window and game state over a new program folder; StartGame when start is true.
  void Boot(bool start = true);

  // Runs the clock on until the main timer has ticked n times, handling every other timer that
  // falls due on the way, as the event loop does. A clock that stays paused fails the test.
  void Tick(int n = 1);
  // Runs the clock on by ms milliseconds of real time, handling whatever falls due.
  void RunFor(platform::Millis ms);
  // What the player or the desktop does to the window, as the platform reports it (F2, P, F11, M,
  // the close box, a focus change), through the window, and what the program runs for the answer.
  enum class EventKind { NewGame, Pause, ToggleFullScreen, Mute, Close, FocusLost, FocusGained };
  static platform::Event EventOf(EventKind kind);
  void Send(EventKind kind);

  // Before Boot: how the window is to run.
  play::Setup settings;
  // Take the ticks as the event pump does: a resting timer's pass unseen.
  bool likeThePump = false;
  // Called after the program has run each event, for a test that watches every frame.
  std::function<void(fGame::Event)> onEvent;
  // The real time of each tick handled, by timer.
  std::vector<platform::Millis> mainTicks, steamTicks, whiskTicks;

  void Step();

  void Hold(GameKey key) { platform::KeyPressed(key); }
  void Release(GameKey key) { platform::KeyReleased(key); }
  void Tap(GameKey key) {
    platform::KeyPressed(key);
    platform::KeyReleased(key);
  }

  // Whisks with S from the start (A and S held) until the swim begins, on the tick after the one
  // that passes the target, then lets go. No swim in 1000 ticks fails the test.
  void WhiskToTheSwim();

  // Draws for the next tick's random numbers.
  void Draws(std::initializer_list<float> draws);

  // A pixel of what the player sees, in the display's drawing-area coordinates.
  Pixel Shown(int x, int y) const;

  std::string folder;
  mGame::GameState& state = mGame::State;
};

}  // namespace kv::test
