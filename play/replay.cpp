// Replays: a demo's events paced by the clock, or as fast as they go and timed.
#include <chrono>
#include <cstdio>

#include "platform/system.h"
#include "platform/timer.h"
#include "platform/video.h"
#include "play/demo.h"
#include "play/life.h"
#include "play/play.h"

namespace kv::play {

using demo::DemoKind;

namespace {

// The main ticks of the clock let the demo's events through, up to and including the demo's
// next main tick each.
int ticksLetThrough = 0;
// When a timed replay's first event ran; none before.
std::optional<std::chrono::steady_clock::time_point> timedFrom;

std::optional<fGame::Event> EventOf(const demo::DemoEvent& event) {
  switch (event.kind) {
    case DemoKind::MainTick:
      return fGame::Event::main;
    case DemoKind::SteamTick:
      return fGame::Event::Timer1;
    case DemoKind::WhiskTick:
      return fGame::Event::Timer2;
    case DemoKind::NewGame:
      StartOver();
      fGame::StartTimer(fGame::main);
      return fGame::Event::NewGame;
    case DemoKind::Pause:
    case DemoKind::Resume:
      return std::nullopt;  // a replay is paced by its ticks: a pause takes no time in it
  }
  return std::nullopt;
}

// What a timed replay timed.
void Report(bool cutShort) {
  const auto from = timedFrom.value_or(std::chrono::steady_clock::now());
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
  const double ticks = static_cast<double>(demo::TicksPlayed());
  std::printf("timedemo: %zu ticks in %.3f s (%.0f ticks/s, %.1f \u00b5s a tick)%s\n",
              demo::TicksPlayed(), seconds, seconds > 0 ? ticks / seconds : 0.0,
              ticks > 0 ? seconds * 1e6 / ticks : 0.0, cutShort ? ", cut short" : "");
  std::fflush(stdout);
}

// A timed replay runs with no clock and no waiting: every few events it looks whether a signal,
// the close box or Ctrl+Q asked it to stop, the window's events every few milliseconds.
int eventsSinceLook = 0;
std::chrono::steady_clock::time_point lookedAt;

bool StopAsked() {
  if (platform::StopSignal() != 0) return true;
  if (++eventsSinceLook < 64) return false;
  eventsSinceLook = 0;
  const auto now = std::chrono::steady_clock::now();
  if (now - lookedAt < std::chrono::milliseconds(5)) return false;
  lookedAt = now;
  return platform::QuitAsked();
}

}  // namespace

namespace replay {

void Reset() {
  ticksLetThrough = 0;
  timedFrom.reset();
  eventsSinceLook = 0;
  lookedAt = {};
}

void LetThrough() { ++ticksLetThrough; }

std::optional<fGame::Event> Timed() {
  if (!timedFrom) timedFrom = std::chrono::steady_clock::now();
  while (!fGame::Closed()) {
    if (StopAsked()) {
      Obey(Command::Quit);
      break;
    }
    const std::optional<demo::DemoEvent> next = demo::NextPlayed();
    if (!next) {
      Obey(Command::DemoEnded);
      break;
    }
    if (const std::optional<fGame::Event> event = EventOf(*next)) return event;
  }
  return std::nullopt;
}

void End() {
  ticksLetThrough = 0;
  if (demo::CurrentMode() != demo::Mode::Time) {
    platform::StopAllTimers();
    return;
  }
  Report(false);
  Obey(Command::Quit);
}

void Stopped() {
  if (demo::CurrentMode() == demo::Mode::Time) Report(true);
}

}  // namespace replay

std::optional<fGame::Event> Replayed() {
  while (ticksLetThrough > 0 && !fGame::Closed()) {
    const std::optional<demo::DemoEvent> next = demo::NextPlayed();
    if (!next) {
      Obey(Command::DemoEnded);
      return std::nullopt;
    }
    if (next->kind == DemoKind::MainTick) --ticksLetThrough;
    if (const std::optional<fGame::Event> event = EventOf(*next)) return event;
  }
  return std::nullopt;
}

}  // namespace kv::play
