#include "platform/video.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>

#include "platform/handles.h"
#include "platform/input.h"
#include "platform/system.h"

namespace kv::platform {

namespace {

WindowPtr window;
Uint32 windowId = 0;
bool videoStarted = false;
bool frameShown = false;  // the window surface holds a frame that an expose can put back
SDL_Surface* surfaceFilled = nullptr;  // the window surface that holds the whole last frame
// What the last frame was made of: the window's own images, which live as long as it does. A new
// surface (full screen, or back) is filled again from them at once, paused or not.
const Image* shownClient = nullptr;
const Image* shownContent = nullptr;
Rect shownAt;

// The game key each physical key went down as, so that its release is the same game key even
// if the layout changed while it was held.
std::array<std::optional<GameKey>, SDL_NUM_SCANCODES> heldAs;

// Letters go by the layout's meaning, as on the keyboards the game was made for: the key that
// types "a" is A. A layout without Latin letters gives no such keycode, and there the key in the
// A position is A, so that the game can still be played.
std::optional<GameKey> TranslateKey(const SDL_Keysym& key) {
  switch (key.sym) {
    case SDLK_ESCAPE:
      return GameKey::Escape;
    case SDLK_SPACE:
      return GameKey::Space;
    case SDLK_a:
      return GameKey::A;
    case SDLK_i:
      return GameKey::I;
    case SDLK_o:
      return GameKey::O;
    case SDLK_s:
      return GameKey::S;
    default:
      break;
  }
  const bool latinLayout = key.sym >= 0 && key.sym < 0x80;
  if (latinLayout) return std::nullopt;
  switch (key.scancode) {
    case SDL_SCANCODE_ESCAPE:
      return GameKey::Escape;
    case SDL_SCANCODE_SPACE:
      return GameKey::Space;
    case SDL_SCANCODE_A:
      return GameKey::A;
    case SDL_SCANCODE_I:
      return GameKey::I;
    case SDL_SCANCODE_O:
      return GameKey::O;
    case SDL_SCANCODE_S:
      return GameKey::S;
    default:
      return std::nullopt;
  }
}

// The letter a key types: by the layout where it has Latin letters, by its place where not.
SDL_Keycode Letter(const SDL_Keysym& key) {
  if (key.sym >= 0 && key.sym < 0x80) return key.sym;
  if (key.scancode >= SDL_SCANCODE_A && key.scancode <= SDL_SCANCODE_Z)
    return SDLK_a + (key.scancode - SDL_SCANCODE_A);
  return SDLK_UNKNOWN;
}

// The keys that command the program rather than play the game.
std::optional<EventKind> CommandOf(const SDL_Keysym& key) {
  const bool ctrl = (key.mod & KMOD_CTRL) != 0;
  const bool alt = (key.mod & KMOD_ALT) != 0;
  switch (key.sym) {
    case SDLK_F2:
      return EventKind::NewGame;
    case SDLK_PAUSE:
      return EventKind::Pause;
    case SDLK_F11:
      return EventKind::ToggleFullScreen;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      if (alt) return EventKind::ToggleFullScreen;
      return std::nullopt;
    default:
      break;
  }
  const SDL_Keycode letter = Letter(key);
  if (letter == SDLK_q && ctrl) return EventKind::Close;
  if (letter == SDLK_p && !ctrl && !alt) return EventKind::Pause;
  if (letter == SDLK_m && !ctrl && !alt) return EventKind::Mute;
  return std::nullopt;
}

void ForgetHeldKeys() {
  heldAs.fill(std::nullopt);
  ReleaseAllKeys();
}

// The drivers that open no screen. A game on one of them would run unseen, so they are taken only
// when asked for by name.
bool Headless(const char* driver) {
  return driver != nullptr &&
         (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
}

const char* NonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// Starts SDL's video on the display the environment names. Without one, it says so before any
// driver is tried, so that no library prints its own complaint first.
void StartVideo() {
  const char* asked = NonEmptyEnv("SDL_VIDEODRIVER");
  const char* x11 = NonEmptyEnv("DISPLAY");
  const char* wayland = NonEmptyEnv("WAYLAND_DISPLAY");
  if (asked == nullptr) {
    if (x11 == nullptr && wayland == nullptr)
      NoDisplay("neither DISPLAY nor WAYLAND_DISPLAY is set");
    if (wayland == nullptr) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  }
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) {
    videoStarted = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && (!Headless(driver) || asked != nullptr)) return;
  }
  if (asked != nullptr) NoDisplay(std::string("cannot start the video driver ") + asked);
  if (x11 != nullptr && wayland != nullptr) {
    NoDisplay(std::string("cannot open display ") + x11 + " nor Wayland display " + wayland);
  }
  if (x11 != nullptr) NoDisplay(std::string("cannot open display ") + x11);
  NoDisplay(std::string("cannot open Wayland display ") + wayland);
}

void SetIcon(const char* iconPath) {
  if (iconPath == nullptr || *iconPath == '\0') return;
  const SurfacePtr loaded(SDL_LoadBMP(iconPath));
  // Keyed by its exact colour, whatever the file's pixel layout: a palette's nearest match to
  // magenta must not turn a real colour transparent.
  const SurfacePtr icon(loaded ? SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_ARGB8888, 0)
                               : nullptr);
  if (!icon) {
    SDL_ClearError();
    return;
  }
  if (SDL_LockSurface(icon.get()) == 0) {
    for (int y = 0; y < icon->h; ++y) {
      auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(icon->pixels) + y * icon->pitch);
      for (int x = 0; x < icon->w; ++x) {
        if ((row[x] & 0x00FFFFFFu) == 0x00FF00FFu) row[x] = 0;
      }
    }
    SDL_UnlockSurface(icon.get());
    SDL_SetWindowIcon(window.get(), icon.get());
  }
}

// Whether the window manager holds the window in full screen now (_NET_WM_STATE on X11).
bool ManagerHoldsFullScreen() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window.get(), &info) || info.subsystem != SDL_SYSWM_X11) {
    return false;
  }
  Display* display = info.info.x11.display;
  const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
  const Atom full = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool held = false;
  if (XGetWindowProperty(display, info.info.x11.window, state, 0, 64, False, XA_ATOM, &type,
                         &format, &count, &after, &data) == Success &&
      data != nullptr) {
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) held = held || atoms[i] == full;
    XFree(data);
  }
  return held;
}

// The window manager put the window in full screen by its own command, or took it out: the game
// follows, as if the player had pressed F11, so that the picture is scaled to the screen rather
// than left in a corner. Only changes of the manager's state count, read as it is when handled.
bool managerFullScreen = false;
Display* x11Display = nullptr;  // the X connection on X11, where the display's events arrive
void FollowManager(const SDL_SysWMmsg& msg) {
  if (msg.subsystem != SDL_SYSWM_X11 || msg.msg.x11.event.type != PropertyNotify) return;
  const XPropertyEvent& changed = msg.msg.x11.event.xproperty;
  if (changed.atom != XInternAtom(changed.display, "_NET_WM_STATE", False)) return;
  const bool held = ManagerHoldsFullScreen();
  if (held == managerFullScreen) return;
  managerFullScreen = held;
  if (held != FullScreen()) SetFullScreen(held);
}

std::optional<Event> Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_SYSWMEVENT:
      if (e.syswm.msg != nullptr) FollowManager(*e.syswm.msg);
      break;
    case SDL_QUIT:
      return Event{EventKind::Close};
    case SDL_WINDOWEVENT:
      if (e.window.windowID != windowId) break;
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          return Event{EventKind::Close};
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_HIDDEN:
        case SDL_WINDOWEVENT_MINIMIZED:
          ForgetHeldKeys();
          return Event{EventKind::FocusLost};
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          return Event{EventKind::FocusGained};
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          // Full screen, asked for by the player or by the window manager, or back: SDL makes the
          // surface anew, and the next frame fills all of it. The pointer hides in full screen.
          surfaceFilled = nullptr;
          SDL_ShowCursor(FullScreen() ? SDL_DISABLE : SDL_ENABLE);
          if (shownClient != nullptr) ShowFrame(*shownClient, *shownContent, shownAt, {});
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          // The surface still holds the last frame; it only has to be put on screen again.
          if (frameShown && SDL_UpdateWindowSurface(window.get()) != 0) SDL_ClearError();
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN: {
      // SDL addresses a key to the window that had the keyboard focus when it was struck; a key
      // struck while the game is not in front is not the player's.
      if (e.key.repeat != 0 || e.key.windowID != windowId || window == nullptr) break;
      if (const std::optional<EventKind> command = CommandOf(e.key.keysym)) return Event{*command};
      const std::optional<GameKey> key = TranslateKey(e.key.keysym);
      if (!key) break;
      if (e.key.keysym.scancode < SDL_NUM_SCANCODES) heldAs[e.key.keysym.scancode] = key;
      KeyPressed(*key);
      break;
    }
    case SDL_KEYUP: {
      std::optional<GameKey> key = TranslateKey(e.key.keysym);
      if (e.key.keysym.scancode < SDL_NUM_SCANCODES) {
        std::optional<GameKey>& held = heldAs[e.key.keysym.scancode];
        if (held) key = held;
        held.reset();
      }
      if (key) KeyReleased(*key);
      break;
    }
    default:
      break;
  }
  return std::nullopt;
}

}  // namespace

void CreateGameWindow(const WindowSpec& wanted) {
  // Without a GL context the window surface is put on screen through X shared memory, a small
  // fraction of the cost of presenting through software GL.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // A small window among others: the desktop's compositor stays on.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_ClearError();
  if (!videoStarted) StartVideo();
  SDL_ClearError();

  const int scale = std::max(1, wanted.scale);
  window.reset(SDL_CreateWindow(
      wanted.title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, wanted.width * scale,
      wanted.height * scale,
      SDL_WINDOW_HIDDEN | (wanted.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0)));
  if (!window) Fatal(std::string("Cannot create the window: ") + SDL_GetError());
  windowId = SDL_GetWindowID(window.get());
  frameShown = false;
  surfaceFilled = nullptr;
  heldAs.fill(std::nullopt);
  SetIcon(wanted.iconPath);
  managerFullScreen = false;
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);  // the window manager's full screen, followed
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  x11Display = SDL_GetWindowWMInfo(window.get(), &info) && info.subsystem == SDL_SYSWM_X11
                   ? info.info.x11.display
                   : nullptr;
}

void ShowGameWindow() {
  if (!window) return;
  SDL_ShowWindow(window.get());
  SDL_RaiseWindow(window.get());
  SDL_ShowCursor(FullScreen() ? SDL_DISABLE : SDL_ENABLE);
}

void CloseGameWindow() {
  x11Display = nullptr;
  window.reset();
  windowId = 0;
  frameShown = false;
  surfaceFilled = nullptr;
  shownClient = shownContent = nullptr;
  if (videoStarted) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    videoStarted = false;
  }
}

void SetWindowTitle(const char* title) {
  if (!window) return;
  // Xlib converts a title by the C library's character type, and the program runs in the plain
  // "C" locale, which cannot carry the dash or the ä: the title is set under a UTF-8 one.
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = current != nullptr ? current : "C";
  const bool switched = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
  SDL_SetWindowTitle(window.get(), title);
  if (switched) std::setlocale(LC_CTYPE, saved.c_str());
}

SDL_Window* GameWindowHandle() { return window.get(); }

void SetFullScreen(bool on) {
  if (!window || FullScreen() == on) return;
  // At the desktop's own resolution: the frame is scaled by a whole factor and centred in it.
  if (SDL_SetWindowFullscreen(window.get(), on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    SDL_ClearError();
  }
  surfaceFilled = nullptr;
}

bool FullScreen() {
  return window && (SDL_GetWindowFlags(window.get()) & SDL_WINDOW_FULLSCREEN) != 0;
}

bool DisplayOpen() {
  return videoStarted && SDL_WasInit(SDL_INIT_VIDEO) != 0 && !Headless(SDL_GetCurrentVideoDriver());
}

namespace {

// Copies block of image so that its corner lands at (x, y) of the surface, in the surface's
// pixel format.
void CopyBlock(SDL_Surface* surface, const Image& image, const Rect& block, int x, int y) {
  // In surface coordinates: where the block lands, cut to what the image holds and to the surface.
  Rect dest = Intersect(Rect{x, y, block.width, block.height},
                        Rect{x - block.x, y - block.y, image.width, image.height});
  dest = Intersect(dest, Rect{0, 0, surface->w, surface->h});
  if (dest.Empty()) return;
  const auto* src =
      reinterpret_cast<const Uint8*>(&image.At(dest.x - x + block.x, dest.y - y + block.y));
  const int srcPitch = image.width * 4;
  auto* dst = static_cast<Uint8*>(surface->pixels) +
              static_cast<std::ptrdiff_t>(dest.y) * surface->pitch +
              static_cast<std::ptrdiff_t>(dest.x) * surface->format->BytesPerPixel;
  if (surface->format->format == SDL_PIXELFORMAT_XRGB8888) {
    for (int row = 0; row < dest.height; ++row) {
      std::memcpy(dst + static_cast<std::ptrdiff_t>(row) * surface->pitch,
                  src + static_cast<std::ptrdiff_t>(row) * srcPitch,
                  static_cast<std::size_t>(dest.width) * 4);
    }
  } else {
    SDL_ConvertPixels(dest.width, dest.height, SDL_PIXELFORMAT_XRGB8888, src, srcPitch,
                      surface->format->format, dst, surface->pitch);
  }
}

// The frame's place in the window: every pixel k x k, the whole centred. A window of the
// frame's size, or k times it, is filled; a larger one (full screen) has black around it.
struct Placement {
  int k = 1;
  int x = 0;
  int y = 0;
};

Placement PlaceFrame(const SDL_Surface* surface, const Image& client) {
  Placement p;
  if (client.width > 0 && client.height > 0) {
    p.k = std::max(1, std::min(surface->w / client.width, surface->h / client.height));
  }
  p.x = std::max(0, (surface->w - client.width * p.k) / 2);
  p.y = std::max(0, (surface->h - client.height * p.k) / 2);
  return p;
}

// Copies block of image to (x, y) of the frame, scaled as placed: nearest neighbour, each pixel
// k x k. Answers the surface rectangle it covered.
Rect CopyScaled(SDL_Surface* surface, const Image& image, const Rect& block, int x, int y,
                const Placement& p) {
  if (p.k == 1) {
    CopyBlock(surface, image, block, p.x + x, p.y + y);
    return Rect{p.x + x, p.y + y, block.width, block.height};
  }
  const Rect b = Intersect(block, image.Bounds());
  if (b.Empty()) return Rect{};
  static Image row;  // one scaled row, its room kept between frames
  row.width = b.width * p.k;
  row.height = 1;
  row.pixels.resize(static_cast<std::size_t>(row.width));
  const int left = p.x + (x + b.x - block.x) * p.k;
  for (int sy = 0; sy < b.height; ++sy) {
    const Pixel* src = &image.At(b.x, b.y + sy);
    for (int sx = 0; sx < b.width; ++sx) std::fill_n(&row.At(sx * p.k, 0), p.k, src[sx]);
    const int top = p.y + (y + b.y - block.y + sy) * p.k;
    for (int r = 0; r < p.k; ++r) CopyBlock(surface, row, row.Bounds(), left, top + r);
  }
  return Rect{left, p.y + (y + b.y - block.y) * p.k, b.width * p.k, b.height * p.k};
}

}  // namespace

bool CopyToWindow(SDL_Window* target, const Image& image) {
  // SDL answers its cached surface while it is valid and makes a new one after a size change.
  SDL_Surface* surface = SDL_GetWindowSurface(target);
  if (surface == nullptr) return false;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return true;
  CopyBlock(surface, image, image.Bounds(), 0, 0);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (SDL_UpdateWindowSurface(target) != 0) SDL_ClearError();
  return true;
}

void ShowFrame(const Image& client, const Image& content, const Rect& at,
               const std::vector<Rect>& changed) {
  if (!window) return;
  SDL_Surface* surface = SDL_GetWindowSurface(window.get());
  if (surface == nullptr) Fatal(std::string("Cannot draw in the window: ") + SDL_GetError());
  const bool whole = surface != surfaceFilled;
  if (!whole && changed.empty()) return;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;

  // The chain ends here: the back buffer's pixels go straight into the window's own surface,
  // where they changed, and the display is sent one block around them: one drawing request a
  // frame, however many places changed.
  const Placement place = PlaceFrame(surface, client);
  Rect sent;
  if (whole) {
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    CopyScaled(surface, client, client.Bounds(), 0, 0, place);
    CopyScaled(surface, content, Rect{0, 0, at.width, at.height}, at.x, at.y, place);
  } else {
    for (const Rect& rect : changed) {
      const Rect r = Intersect(rect, Rect{0, 0, at.width, at.height});
      if (r.Empty()) continue;
      const Rect placed = CopyScaled(surface, content, r, at.x + r.x, at.y + r.y, place);
      if (sent.Empty()) {
        sent = placed;
      } else {
        const int left = std::min(sent.x, placed.x), top = std::min(sent.y, placed.y);
        const int right = std::max(sent.x + sent.width, placed.x + placed.width);
        const int bottom = std::max(sent.y + sent.height, placed.y + placed.height);
        sent = Rect{left, top, right - left, bottom - top};
      }
    }
    sent = Intersect(sent, Rect{0, 0, surface->w, surface->h});
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  const SDL_Rect block{sent.x, sent.y, sent.width, sent.height};
  const int status = whole          ? SDL_UpdateWindowSurface(window.get())
                     : sent.Empty() ? 0
                                    : SDL_UpdateWindowSurfaceRects(window.get(), &block, 1);
  if (status != 0) {
    SDL_ClearError();
    return;
  }
  surfaceFilled = surface;
  frameShown = true;
  shownClient = &client;
  shownContent = &content;
  shownAt = at;
}

namespace {

// Sleeps until the millisecond `wake` of the monotonic clock. On X11 it wakes early when the
// display sends something, and answers whether anything may have come in: the events are then
// looked at, and only then, since asking SDL for them costs more than the tick that follows.
bool SleepUntil(Millis wake) {
  const timespec until{static_cast<time_t>(wake / 1000), static_cast<long>(wake % 1000) * 1000000};
  Display* x = x11Display;
  if (x == nullptr || XEventsQueued(x, QueuedAlready) > 0 ||
      SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
    return true;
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
