#include "platform/video.h"

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdlib>
#include <cstring>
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

// The game key each physical key went down as, so that its release is the same game key even
// if the layout changed while it was held.
std::array<std::optional<GameKey>, SDL_NUM_SCANCODES> heldAs;

// Letters go by the layout's meaning, as on the keyboards the game was made for: the key that
// types "a" is A. A layout without Latin letters gives no such keycode, and there the key in the
// A position is A, so that the game can still be played.
std::optional<GameKey> TranslateKey(const SDL_Keysym& key) {
  switch (key.sym) {
    case SDLK_ESCAPE: return GameKey::Escape;
    case SDLK_SPACE: return GameKey::Space;
    case SDLK_a: return GameKey::A;
    case SDLK_i: return GameKey::I;
    case SDLK_o: return GameKey::O;
    case SDLK_s: return GameKey::S;
    default: break;
  }
  const bool latinLayout = key.sym >= 0 && key.sym < 0x80;
  if (latinLayout) return std::nullopt;
  switch (key.scancode) {
    case SDL_SCANCODE_ESCAPE: return GameKey::Escape;
    case SDL_SCANCODE_SPACE: return GameKey::Space;
    case SDL_SCANCODE_A: return GameKey::A;
    case SDL_SCANCODE_I: return GameKey::I;
    case SDL_SCANCODE_O: return GameKey::O;
    case SDL_SCANCODE_S: return GameKey::S;
    default: return std::nullopt;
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
    case SDLK_F2: return EventKind::NewGame;
    case SDLK_PAUSE: return EventKind::Pause;
    case SDLK_F11: return EventKind::ToggleFullScreen;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      if (alt) return EventKind::ToggleFullScreen;
      return std::nullopt;
    default: break;
  }
  const SDL_Keycode letter = Letter(key);
  if (letter == SDLK_q && ctrl) return EventKind::Close;
  if (letter == SDLK_p && !ctrl && !alt) return EventKind::Pause;
  return std::nullopt;
}

void ForgetHeldKeys() {
  heldAs.fill(std::nullopt);
  ReleaseAllKeys();
}

// The drivers that open no screen. A game on one of them would run unseen, so they are taken only
// when asked for by name.
bool Headless(const char* driver) {
  return driver != nullptr && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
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
    if (x11 == nullptr && wayland == nullptr) NoDisplay("neither DISPLAY nor WAYLAND_DISPLAY is set");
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

std::optional<Event> Handle(const SDL_Event& e) {
  switch (e.type) {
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

  window.reset(SDL_CreateWindow(wanted.title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                wanted.width, wanted.height, SDL_WINDOW_HIDDEN));
  if (!window) Fatal(std::string("Cannot create the window: ") + SDL_GetError());
  windowId = SDL_GetWindowID(window.get());
  frameShown = false;
  heldAs.fill(std::nullopt);
  SetIcon(wanted.iconPath);
}

void ShowGameWindow() {
  if (!window) return;
  SDL_ShowWindow(window.get());
  SDL_RaiseWindow(window.get());
}

void CloseGameWindow() {
  window.reset();
  windowId = 0;
  frameShown = false;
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

bool DisplayOpen() {
  return videoStarted && SDL_WasInit(SDL_INIT_VIDEO) != 0 && !Headless(SDL_GetCurrentVideoDriver());
}

bool CopyToWindow(SDL_Window* target, const Image& image) {
  // SDL answers its cached surface while it is valid and makes a new one after a size change.
  SDL_Surface* surface = SDL_GetWindowSurface(target);
  if (surface == nullptr) return false;
  const Rect part = Intersect(image.Bounds(), Rect{0, 0, surface->w, surface->h});
  if (part.Empty()) return true;
  const bool locked = SDL_MUSTLOCK(surface);
  if (locked && SDL_LockSurface(surface) != 0) return true;
  const auto* src = reinterpret_cast<const Uint8*>(image.pixels.data());
  auto* dst = static_cast<Uint8*>(surface->pixels);
  const int srcPitch = image.width * 4;
  if (surface->format->format == SDL_PIXELFORMAT_XRGB8888) {
    for (int y = 0; y < part.height; ++y) {
      std::memcpy(dst + static_cast<std::ptrdiff_t>(y) * surface->pitch,
                  src + static_cast<std::ptrdiff_t>(y) * srcPitch,
                  static_cast<std::size_t>(part.width) * 4);
    }
  } else {
    SDL_ConvertPixels(part.width, part.height, SDL_PIXELFORMAT_XRGB8888, src, srcPitch,
                      surface->format->format, dst, surface->pitch);
  }
  if (locked) SDL_UnlockSurface(surface);
  if (SDL_UpdateWindowSurface(target) != 0) SDL_ClearError();
  return true;
}

void ShowFrame(const Image& client) {
  if (!window || client.Empty()) return;
  if (!CopyToWindow(window.get(), client)) {
    Fatal(std::string("Cannot draw in the window: ") + SDL_GetError());
  }
  frameShown = true;
}

Event WaitEvent() {
  // Sleeping up to the next deadline keeps the ticks on time at almost no cost; the deadlines
  // advance by whole intervals, so nothing drifts. The keys are latched and read once a tick,
  // so an event that waits out the sleep loses nothing. SDL's own waiting is not used: it wakes
  // itself with an event sent to the window over a second X connection, and when the close box
  // or Escape has the window destroyed first, that event fails and Xlib ends the program with
  // status 1.
  constexpr Millis kIdleWait = 10;
  for (;;) {
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
      if (const std::optional<Event> event = Handle(e)) return *event;
    }
    const Millis now = MonotonicMillis();
    if (const std::optional<TimerId> due = TakeDueTimer(now)) {
      return Event{EventKind::TimerTick, *due};
    }
    const std::optional<Millis> deadline = NextDeadline();
    // The sleep is in whole milliseconds and ends at or after its time: a deadline within the
    // current millisecond costs one short sleep, not a spin.
    const Millis wait = deadline ? std::clamp<Millis>(*deadline - now, 1, kIdleWait) : kIdleWait;
    SDL_Delay(static_cast<Uint32>(wait));
  }
}

}  // namespace kv::platform
