#include "platform/video.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/input.h"
#include "platform/system.h"

namespace kv::platform {

namespace {

SDL_Window* window = nullptr;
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

void ForgetHeldKeys() {
  heldAs.fill(std::nullopt);
  ReleaseAllKeys();
}

// The SDL error is worth showing only when SDL_Init itself failed; after a quiet fallback it is
// left over from a probe and would mislead.
[[noreturn]] void NoDisplay(bool withError) {
  const char* error = withError ? SDL_GetError() : nullptr;
  std::string line = "kiuvola2004: no display: cannot open a window (is DISPLAY set?)";
  if (error != nullptr && *error != '\0') line += std::string(": ") + error;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  SDL_Quit();
  std::exit(1);
}

// True if SDL_VIDEODRIVER names exactly this driver, as SDL itself matches it.
bool DriverAskedFor(const char* driver) {
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  return asked != nullptr && std::strcmp(asked, driver) == 0;
}

void SetIcon(const char* iconPath) {
  if (iconPath == nullptr || *iconPath == '\0') return;
  SDL_Surface* loaded = SDL_LoadBMP(iconPath);
  if (loaded == nullptr) {
    SDL_ClearError();
    return;
  }
  // Keyed by its exact colour, whatever the file's pixel layout: a palette's nearest match to
  // magenta must not turn a real colour transparent.
  SDL_Surface* icon = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  if (icon == nullptr) {
    SDL_ClearError();
    return;
  }
  if (SDL_LockSurface(icon) == 0) {
    for (int y = 0; y < icon->h; ++y) {
      auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(icon->pixels) + y * icon->pitch);
      for (int x = 0; x < icon->w; ++x) {
        if ((row[x] & 0x00FFFFFFu) == 0x00FF00FFu) row[x] = 0;
      }
    }
    SDL_UnlockSurface(icon);
    SDL_SetWindowIcon(window, icon);
  }
  SDL_FreeSurface(icon);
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
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          // The surface still holds the last frame; it only has to be put on screen again.
          if (frameShown && SDL_UpdateWindowSurface(window) != 0) SDL_ClearError();
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN: {
      // SDL addresses a key to the window that had the keyboard focus when it was struck; a key
      // struck while the game is not in front is not the player's.
      if (e.key.repeat != 0 || e.key.windowID != windowId || window == nullptr) break;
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
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) NoDisplay(true);
  videoStarted = true;
  // With no display SDL quietly picks a driver that has no screen; the game would run unseen.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr) NoDisplay(false);
  for (const char* headless : {"offscreen", "dummy"}) {
    if (std::strcmp(driver, headless) == 0 && !DriverAskedFor(headless)) NoDisplay(false);
  }
  SDL_ClearError();

  if (window != nullptr) SDL_DestroyWindow(window);
  window = SDL_CreateWindow(wanted.title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                            wanted.width, wanted.height, SDL_WINDOW_HIDDEN);
  if (window == nullptr) Fatal(std::string("Cannot create the window: ") + SDL_GetError());
  windowId = SDL_GetWindowID(window);
  frameShown = false;
  heldAs.fill(std::nullopt);
  SetIcon(wanted.iconPath);
}

void ShowGameWindow() {
  if (window == nullptr) return;
  SDL_ShowWindow(window);
  SDL_RaiseWindow(window);
}

void CloseGameWindow() {
  if (window != nullptr) {
    SDL_DestroyWindow(window);
    window = nullptr;
    windowId = 0;
    frameShown = false;
  }
  if (videoStarted) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    videoStarted = false;
  }
}

SDL_Window* GameWindowHandle() { return window; }

void ShowFrame(const Image& client) {
  if (window == nullptr || client.Empty()) return;
  // SDL answers its cached surface while it is valid and makes a new one after a size change.
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) Fatal(std::string("Cannot draw in the window: ") + SDL_GetError());

  const int width = std::min(client.width, surface->w);
  const int height = std::min(client.height, surface->h);
  if (width <= 0 || height <= 0) return;
  const bool locked = SDL_MUSTLOCK(surface);
  if (locked && SDL_LockSurface(surface) != 0) return;
  const auto* src = reinterpret_cast<const Uint8*>(client.pixels.data());
  auto* dst = static_cast<Uint8*>(surface->pixels);
  const int srcPitch = client.width * 4;
  if (surface->format->format == SDL_PIXELFORMAT_XRGB8888) {
    for (int y = 0; y < height; ++y) {
      std::memcpy(dst + static_cast<std::ptrdiff_t>(y) * surface->pitch,
                  src + static_cast<std::ptrdiff_t>(y) * srcPitch, static_cast<std::size_t>(width) * 4);
    }
  } else {
    SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_XRGB8888, src, srcPitch,
                      surface->format->format, dst, surface->pitch);
  }
  if (locked) SDL_UnlockSurface(surface);
  if (SDL_UpdateWindowSurface(window) != 0) {
    SDL_ClearError();
    return;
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
