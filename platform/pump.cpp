// The event pump: the sleep to the next timer's deadline, and the system's events as the
// window's.
#include "platform/pump.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <optional>
#include <utility>

#include "platform/pad.h"
#include "platform/pad_events.h"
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
      // The pointer hides in full screen, asked for by the player or by the window manager. On
      // Wayland the compositor's own full screen may reach SDL's flags only after the size
      // changed: every event of the window looks again.
      SDL_ShowCursor(FullScreen() ? SDL_DISABLE : SDL_ENABLE);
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
          // surface anew, and the next frame fills all of it.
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
      return PadEventOf(e);
  }
  return std::nullopt;
}

constexpr Millis kPadPollMillis = 20;

std::optional<Millis> wakeAsked;  // WakeAt's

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
  // A pad's button does not wake the display's connection: while a pad is connected, SDL is asked
  // for its buttons every 20 ms at the longest, so that Start wakes a paused game in time.
  const bool padPoll = PadConnected() && (left < 0 || left > kPadPollMillis);
  if (padPoll) left = kPadPollMillis;
  if (const std::optional<bool> woken = WaitOnX11(left)) return *woken || padPoll;
  if (const std::optional<bool> woken = WaitOnWayland(left)) return *woken || padPoll;
  if (left < 0 || left > most) left = most;
  return SDL_WaitEventTimeout(nullptr, static_cast<int>(left)) != 0 || padPoll;
}

// Takes in the events that have come, each handled; answers the first that the window must see.
std::optional<Event> TakeIn() {
  SDL_Event e;
  while (SDL_PollEvent(&e) != 0) {
    if (const std::optional<Event> event = Handle(e)) return event;
  }
  return std::nullopt;
}

}  // namespace

void DropTakenTick() { ForgetPumpedTick(); }

void WakeAt(std::optional<Millis> at) { wakeAsked = at; }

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

void ForgetTakenEvents() { ForgetPumpedEvents(); }

Event WaitEvent(TimerId inputTimer) {
  // SDL's own waiting is not used on X11: it wakes itself with an event sent to the window over a
  // second X connection, and when the close box or Escape has the window destroyed first, that
  // event fails and Xlib ends the program with status 1.
  static constexpr PumpWaits kDisplay{TakeIn,
                                      [](Millis wake) {
                                        FlushX11();
                                        SleepUntil(wake);
                                      },
                                      WaitForDisplay, &wakeAsked,
                                      [] {
                                        if (shown.frameOwed) PresentOwedFrame();
                                      }};
  return PumpEvent(inputTimer, kDisplay);
}

}  // namespace kv::platform
