// The event pump: the sleep to the next timer's deadline, and the system's events as the
// window's.
#include <algorithm>
#include <cerrno>
#include <ctime>
#include <optional>

#include "platform/system.h"
#include "platform/video.h"
#include "platform/window_state.h"

namespace kv::platform {

namespace {

std::optional<Event> Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_SYSWMEVENT:
      if (const std::optional<bool> on = ManagerFullScreenChanged(e)) {
        return Event{EventKind::ManagerFullScreen, -1, {}, *on};
      }
      break;
    case SDL_QUIT:
      return Event{EventKind::Close};
    case SDL_WINDOWEVENT:
      if (e.window.windowID != shown.id) break;
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          return Event{EventKind::Close};
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_HIDDEN:
        case SDL_WINDOWEVENT_MINIMIZED:
          ForgetHeldKeys();
          ReleaseAllKeys();
          return Event{EventKind::FocusLost};
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          return Event{EventKind::FocusGained};
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          // Full screen, asked for by the player or by the window manager, or back: SDL makes the
          // surface anew, and the next frame fills all of it. The pointer hides in full screen.
          SDL_ShowCursor(FullScreen() ? SDL_DISABLE : SDL_ENABLE);
          RefillWindow();
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          RepaintWindow();
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN:
      // SDL addresses a key to the window that had the keyboard focus when it was struck; a key
      // struck while the game is not in front is not the player's.
      if (e.key.repeat != 0 || e.key.windowID != shown.id || !shown.window) break;
      GameKeyDown(e.key.keysym);
      return Event{EventKind::KeyDown, -1, StrokeOf(e.key.keysym)};
    case SDL_KEYUP:
      GameKeyUp(e.key.keysym);
      break;
    default:
      break;
  }
  return std::nullopt;
}

// Sleeps until the millisecond `wake` of the monotonic clock. On X11 it wakes early when the
// display sends something, and answers whether anything may have come in: the events are then
// looked at, and only then, since asking SDL for them costs more than the tick that follows.
bool SleepUntil(Millis wake) {
  const timespec until{static_cast<time_t>(wake / 1000), static_cast<long>(wake % 1000) * 1000000};
  if (const std::optional<bool> woken = SleepOnX11(until)) return *woken;
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
  return true;
}

}  // namespace

Event WaitEvent() {
  // Sleeping up to the next deadline keeps the ticks on time at almost no cost; the deadlines
  // advance by whole intervals, so nothing drifts. The keys are latched and read once a tick,
  // so an event that waits out the sleep loses nothing. SDL's own waiting is not used: it wakes
  // itself with an event sent to the window over a second X connection, and when the close box
  // or Escape has the window destroyed first, that event fails and Xlib ends the program with
  // status 1.
  constexpr Millis kIdleWait = 10;
  for (;;) {
    const Millis now = MonotonicMillis();
    if (const std::optional<TimerId> due = TakeDueTimer(now)) {
      return Event{EventKind::TimerTick, *due};
    }
    // One sleep to the very millisecond of the next deadline, on the timers' own clock: the tick
    // is due when it wakes, so a tick costs one wake-up.
    const std::optional<Millis> deadline = NextDeadline();
    const Millis wake = deadline ? std::min(*deadline, now + kIdleWait) : now + kIdleWait;
    if (!SleepUntil(wake)) continue;  // nothing came in: no event to look at
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
      if (const std::optional<Event> event = Handle(e)) return *event;
    }
  }
}

}  // namespace kv::platform
