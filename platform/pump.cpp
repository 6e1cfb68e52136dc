// The event pump: the sleep to the next timer's deadline, and the system's events as the
// window's.
#include <algorithm>
#include <cerrno>
#include <ctime>
#include <optional>
#include <utility>

#include "platform/system.h"
#include "platform/video.h"
#include "platform/window_state.h"

namespace kv::platform {

namespace {

std::optional<Event> Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_SYSWMEVENT:
      if (const std::optional<bool> on = ManagerFullScreenChanged(e)) {
        return Event{.kind = EventKind::ManagerFullScreen, .on = *on};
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
      KeyWentDown(e.key.keysym);
      return Event{.kind = EventKind::KeyDown, .key = StrokeOf(e.key.keysym)};
    case SDL_KEYUP:
      KeyWentUp(e.key.keysym);
      break;
    default:
      break;
  }
  return std::nullopt;
}

void SleepUntil(Millis wake) {
  const timespec until{static_cast<time_t>(wake / 1000), static_cast<long>(wake % 1000) * 1000000};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

// Waits for the display's input until the millisecond `wake` of the monotonic clock, or with no
// end when there is none, and answers whether anything may have come in. On X11 it sleeps on the
// connection itself: asking SDL costs more than the tick that follows. Elsewhere SDL waits, a
// second at most, so that a signal's quit is seen in time.
bool WaitForDisplay(std::optional<Millis> wake) {
  if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return true;
  Millis left = wake ? std::max<Millis>(*wake - MonotonicMillis(), 0) : -1;
  // A caught signal interrupts the wait on X11; SDL's own wait may not end on it.
  const Millis most = stopsCaught ? 50 : 1000;
  if (const std::optional<bool> woken = WaitOnX11(left)) return *woken;
  if (left < 0 || left > most) left = most;
  return SDL_WaitEventTimeout(nullptr, static_cast<int>(left)) != 0;
}

// Takes in the events that have come, each handled; answers the first that the window must see.
std::optional<Event> TakeIn() {
  SDL_Event e;
  while (SDL_PollEvent(&e) != 0) {
    if (const std::optional<Event> event = Handle(e)) return event;
  }
  return std::nullopt;
}

std::optional<TimerId> taken;  // a tick of the input timer, handed on after the events before it
bool takingIn = false;         // events have come that may not all be handled yet
unsigned takenFrom = 0;        // the set of timers it was taken from (TimerSets)

}  // namespace

void DropTakenTick() { taken.reset(); }

bool QuitAsked() {
  SDL_PumpEvents();
  SDL_Event events[64];
  const int count = SDL_PeepEvents(events, 64, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
  for (int i = 0; i < count; ++i) {
    const SDL_Event& e = events[i];
    if (e.type == SDL_QUIT) return true;
    if (e.type == SDL_WINDOWEVENT && e.window.windowID == shown.id &&
        e.window.event == SDL_WINDOWEVENT_CLOSE)
      return true;
    if (e.type == SDL_KEYDOWN && e.key.windowID == shown.id) {
      const KeyStroke stroke = StrokeOf(e.key.keysym);
      if (stroke.key == Key::Q && stroke.ctrl) return true;
    }
  }
  return StopSignal() != 0;
}

Event WaitEvent(TimerId inputTimer) {
  // SDL's own waiting is not used on X11: it wakes itself with an event sent to the window over a
  // second X connection, and when the close box or Escape has the window destroyed first, that
  // event fails and Xlib ends the program with status 1.
  if (taken && takenFrom != TimerSets()) taken.reset();  // a tick of timers since deleted
  for (;;) {
    if (StopSignal() != 0) return Event{EventKind::Close};
    if (takingIn) {
      if (const std::optional<Event> event = TakeIn()) return *event;
      takingIn = false;
    }
    if (taken) return Event{EventKind::TimerTick, *std::exchange(taken, std::nullopt)};
    if (const std::optional<TimerId> due = TakeWakingTimer(MonotonicMillis())) {
      if (*due != inputTimer) return Event{EventKind::TimerTick, *due};
      // The events are taken in once, right before the tick that polls the keys, so that a key
      // that came before the tick counts in it.
      taken = due;
      takenFrom = TimerSets();
      takingIn = true;
      continue;
    }
    const std::optional<Millis> wake = NextWake();
    if (TimerAwake(inputTimer)) {
      // In play the next tick takes the events in: one sleep to the very millisecond of the next
      // deadline, on the timers' own clock, and a tick costs one wake-up.
      FlushX11();
      SleepUntil(*wake);
    } else {
      // At rest, paused or with a lost game's frame holding: the display and the kept ticks
      // alone wake the game, and what comes is answered at once.
      takingIn = WaitForDisplay(wake);
    }
  }
}

}  // namespace kv::platform
