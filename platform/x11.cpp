// What only X11 gives the window: the window manager's full screen, read through Xlib, and a
// sleep on the X connection. Used only where the window is on X11.
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <poll.h>

#include "platform/window_state.h"

namespace kv::platform {

namespace {

Display* x11Display = nullptr;  // the X connection, where the display's events arrive
::Window x11Window = 0;
// The window manager's full screen as last seen: only its changes count.
bool managerFullScreen = false;

// Whether the window manager holds the window in full screen now (_NET_WM_STATE).
bool ManagerHoldsFullScreen() {
  if (x11Display == nullptr) return false;
  const Atom state = XInternAtom(x11Display, "_NET_WM_STATE", False);
  const Atom full = XInternAtom(x11Display, "_NET_WM_STATE_FULLSCREEN", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool held = false;
  if (XGetWindowProperty(x11Display, x11Window, state, 0, 64, False, XA_ATOM, &type, &format,
                         &count, &after, &data) == Success &&
      data != nullptr) {
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) held = held || atoms[i] == full;
    XFree(data);
  }
  return held;
}

}  // namespace

void FollowX11(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
    StopFollowingX11();
    return;
  }
  x11Display = info.info.x11.display;
  x11Window = info.info.x11.window;
  managerFullScreen = false;
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void StopFollowingX11() {
  x11Display = nullptr;
  x11Window = 0;
  managerFullScreen = false;
}

// The window manager put the window in full screen by its own command, or took it out: the
// window follows, as if the player had pressed F11, so that the picture is scaled to the screen
// rather than left in a corner. Only changes of the manager's state count, read as it is when
// handled.
std::optional<bool> ManagerFullScreenChanged(const SDL_Event& e) {
  if (e.type != SDL_SYSWMEVENT || e.syswm.msg == nullptr || x11Display == nullptr) {
    return std::nullopt;
  }
  const SDL_SysWMmsg& msg = *e.syswm.msg;
  if (msg.subsystem != SDL_SYSWM_X11 || msg.msg.x11.event.type != PropertyNotify) {
    return std::nullopt;
  }
  const XPropertyEvent& changed = msg.msg.x11.event.xproperty;
  if (changed.atom != XInternAtom(changed.display, "_NET_WM_STATE", False)) return std::nullopt;
  const bool held = ManagerHoldsFullScreen();
  if (held == managerFullScreen) return std::nullopt;
  managerFullScreen = held;
  return held;
}

bool X11ManagerRunning() {
  if (x11Display == nullptr) return false;
  // A window manager that follows the desktop's conventions names its own window on the root.
  const Atom check = XInternAtom(x11Display, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool running = false;
  if (XGetWindowProperty(x11Display, DefaultRootWindow(x11Display), check, 0, 1, False, XA_WINDOW,
                         &type, &format, &count, &after, &data) == Success &&
      data != nullptr) {
    running = type == XA_WINDOW && count == 1 && *reinterpret_cast<const ::Window*>(data) != 0;
    XFree(data);
  }
  return running;
}

std::optional<bool> SleepOnX11(const timespec& until) {
  Display* x = x11Display;
  if (x == nullptr || XEventsQueued(x, QueuedAlready) > 0 ||
      SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    return std::nullopt;
  }
  XFlush(x);
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  long long left = (static_cast<long long>(until.tv_sec) - now.tv_sec) * 1000000000LL +
                   (until.tv_nsec - now.tv_nsec);
  if (left < 0) left = 0;
  const timespec timeout{static_cast<time_t>(left / 1000000000LL),
                         static_cast<long>(left % 1000000000LL)};
  pollfd connection{ConnectionNumber(x), POLLIN, 0};
  // Input, a signal (SDL turns SIGTERM into a quit event) or an error: look at the events.
  return ppoll(&connection, 1, &timeout, nullptr) != 0;
}

}  // namespace kv::platform
