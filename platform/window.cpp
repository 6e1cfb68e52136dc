// Starting the video and the game's window: its display, icon, title and full screen.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "language/language.h"
#include "platform/fit.h"
#include "platform/system.h"
#include "platform/video.h"
#include "platform/window_state.h"

namespace kv::platform {

WindowState shown;

namespace {

using language::CommandText;
using language::Format;
using language::Printable;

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

bool IsDriver(const char* driver, const char* name) {
  return driver != nullptr && std::strcmp(driver, name) == 0;
}

// The Wayland socket that WAYLAND_DISPLAY names: a path, or a name in XDG_RUNTIME_DIR. Empty
// where it is a name and there is no runtime folder to find it in.
std::string WaylandSocket(const char* display) {
  if (display[0] == '/') return display;
  const char* runtime = NonEmptyEnv("XDG_RUNTIME_DIR");
  return runtime != nullptr ? std::string(runtime) + "/" + display : std::string();
}

// Starts SDL's video on the display the environment names. Without one, it says so before any
// driver is tried, so that no library prints its own complaint first. With both displays named
// and no driver, SDL takes X11 first.
void StartVideo(const char* appId) {
  const char* asked = NonEmptyEnv("SDL_VIDEODRIVER");
  const char* x11 = NonEmptyEnv("DISPLAY");
  const char* wayland = NonEmptyEnv("WAYLAND_DISPLAY");
  const std::string socket = wayland != nullptr ? WaylandSocket(wayland) : std::string();
  const std::string waylandName =
      wayland == nullptr ? std::string()
      : socket.empty()
          ? Format(CommandText("%s: XDG_RUNTIME_DIR is not set"), Printable(wayland).c_str())
          : Printable(socket);
  if (asked == nullptr) {
    if (x11 == nullptr && wayland == nullptr)
      NoDisplay(CommandText("neither DISPLAY nor WAYLAND_DISPLAY is set"));
    // A socket that cannot be found is not tried: libwayland would print its own complaint.
    if (wayland != nullptr && socket.empty() && x11 == nullptr) {
      NoDisplay(Format(CommandText("cannot open Wayland display %s"), waylandName.c_str()));
    }
    if (wayland == nullptr || socket.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  }
  // SDL reads the app_id from its environment when its Wayland driver starts; one set by the
  // user stands.
  if (appId != nullptr) setenv("SDL_VIDEO_WAYLAND_WMCLASS", appId, 0);
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) {
    shown.videoStarted = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && (!Headless(driver) || asked != nullptr)) return;
  }
  if (asked != nullptr) {
    if (IsDriver(asked, "wayland") && wayland != nullptr) {
      NoDisplay(Format(CommandText("cannot open Wayland display %s"), waylandName.c_str()));
    }
    NoDisplay(Format(CommandText("cannot start the video driver %s"), Printable(asked).c_str()));
  }
  if (x11 != nullptr && wayland != nullptr && !socket.empty()) {
    NoDisplay(Format(CommandText("cannot open display %s nor Wayland display %s"),
                     Printable(x11).c_str(), Printable(socket).c_str()));
  }
  if (x11 != nullptr)
    NoDisplay(Format(CommandText("cannot open display %s"), Printable(x11).c_str()));
  NoDisplay(Format(CommandText("cannot open Wayland display %s"), waylandName.c_str()));
}

// KIUVOLA_PRESENT=sdl, for the tests that hold the game's own Wayland buffers to SDL's surface:
// frames go through SDL's surface there too.
bool SdlSurfaceAsked() {
  const char* asked = NonEmptyEnv("KIUVOLA_PRESENT");
  return asked != nullptr && std::strcmp(asked, "sdl") == 0;
}

// How the window's surface reaches the screen, by the driver that SDL started. On X11 a plain
// surface goes through X shared memory, a small fraction of the cost of software GL; the drivers
// that show nothing have one of their own. SDL 2.26 on Wayland has no plain surface at all: there
// the surface is a texture that SDL's renderer presents. Presenting never waits for the screen's
// refresh, whatever the environment asks: a frame that waited would make the ticks late. On
// Wayland the game draws in buffers of its own (platform/wayland.cpp), and SDL's surface is only
// the fallback.
void ChoosePresenting() {
  const char* driver = SDL_GetCurrentVideoDriver();
  const bool plain = IsDriver(driver, "x11") || Headless(driver);
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, plain ? "0" : "1");
  SDL_SetHintWithPriority(SDL_HINT_RENDER_VSYNC, "0", SDL_HINT_OVERRIDE);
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
    SDL_SetWindowIcon(shown.window.get(), icon.get());
  }
}

}  // namespace

MadeWindow CreateGameWindow(const NewWindow& wanted) {
  // A small window among others: the desktop's compositor stays on.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_ClearError();
  if (!shown.videoStarted) StartVideo(wanted.appId);
  ChoosePresenting();
  SDL_ClearError();

  // Never larger than the screen's work area (less the desktop's panels), title bar aside.
  MadeWindow made{std::max(1, wanted.scale), 0, 0};
  SDL_Rect area{};
  if (SDL_GetDisplayUsableBounds(0, &area) == 0) {
    made = MadeWindow{ScaleThatFits(made.scale, wanted.width, wanted.height, area.w, area.h),
                      area.w, area.h};
  }
  SDL_ClearError();
  const int scale = made.scale;
  shown.wholeOnly = wanted.wholeOnly;
  const auto create = [&](Uint32 flags) {
    shown.window.reset(SDL_CreateWindow(wanted.title, SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, wanted.width * scale,
                                        wanted.height * scale, SDL_WINDOW_HIDDEN | flags));
  };
  // SDL 2.26 on Wayland loads and starts OpenGL (libEGL, libGL, the Mesa driver) for every window
  // that is not Vulkan's. The game draws in its own buffers there and never makes a Vulkan
  // instance: its window is marked for Vulkan, so that nothing but the small Vulkan loader is
  // loaded. Without the loader, or where SDL's surface is to be used, the window is a plain one.
  const bool wayland = IsDriver(SDL_GetCurrentVideoDriver(), "wayland");
  if (wayland && !SdlSurfaceAsked()) {
    create(SDL_WINDOW_VULKAN);
    SDL_ClearError();
  }
  if (!shown.window) create(0);
  if (!shown.window) Fatal(Format(CommandText("Cannot create the window: %s"), SDL_GetError()));
  if (wayland && !SdlSurfaceAsked() && !FollowWayland(shown.window.get())) {
    Note(CommandText(
        "the compositor shares no memory (wl_shm): frames go through SDL's window surface"));
    // SDL's surface needs the plain window, which SDL draws in through OpenGL.
    if ((SDL_GetWindowFlags(shown.window.get()) & SDL_WINDOW_VULKAN) != 0) {
      shown.window.reset();
      create(0);
      if (!shown.window) Fatal(Format(CommandText("Cannot create the window: %s"), SDL_GetError()));
    }
  }
  shown.id = SDL_GetWindowID(shown.window.get());
  shown.frameShown = false;
  shown.surfaceFilled = nullptr;
  ForgetHeldKeys();
  SetIcon(wanted.iconPath);
  if (IsDriver(SDL_GetCurrentVideoDriver(), "x11")) {
    FollowX11(shown.window.get());
    X11NameWindow(shown.window.get(), wanted.title);
    // The game reads keys, never text: no key goes through the X input method on its way.
    SDL_StopTextInput();
  }
  // Asked for before the window is first shown, as F11 asks for it later, and only where it can
  // be granted.
  if (wanted.fullscreen) SetFullScreen(true);
  return made;
}

void ShowGameWindow() {
  if (!shown.window) return;
  SDL_ShowWindow(shown.window.get());
  SDL_RaiseWindow(shown.window.get());
  SDL_ShowCursor(FullScreen() ? SDL_DISABLE : SDL_ENABLE);
}

void CloseGameWindow() {
  StopFollowingX11();
  StopFollowingWayland();
  ForgetTakenEvents();
  shown.frameOwed = false;
  shown.window.reset();
  shown.id = 0;
  shown.frameShown = false;
  shown.surfaceFilled = nullptr;
  shown.shownClient = shown.shownContent = nullptr;
  shown.panel = nullptr;
  if (shown.videoStarted) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    shown.videoStarted = false;
  }
}

void SetWindowTitle(const char* title) {
  if (!shown.window) return;
  // Xlib converts a title by the C library's character type, which the start made UTF-8's under
  // every locale (language::Start): the dash and the ä reach the window system as they are.
  SDL_SetWindowTitle(shown.window.get(), title);
  X11NameWindow(shown.window.get(), title);
}

SDL_Window* GameWindowHandle() { return shown.window.get(); }

void SetFullScreen(bool on) {
  if (!shown.window || FullScreen() == on) return;
  // On X11 only a window manager grants a full screen. Without one, SDL would take the window for
  // a full-screen one while the X server keeps it at its size, and show a corner of the picture.
  if (on && IsDriver(SDL_GetCurrentVideoDriver(), "x11") && !X11ManagerRunning()) return;
  // At the desktop's own resolution: the frame is scaled by a whole factor and centred in it.
  if (SDL_SetWindowFullscreen(shown.window.get(), on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    SDL_ClearError();
  }
  shown.surfaceFilled = nullptr;
}

bool FullScreen() {
  return shown.window && (SDL_GetWindowFlags(shown.window.get()) & SDL_WINDOW_FULLSCREEN) != 0;
}

bool DisplayOpen() {
  return shown.videoStarted && SDL_WasInit(SDL_INIT_VIDEO) != 0 &&
         !Headless(SDL_GetCurrentVideoDriver());
}

}  // namespace kv::platform
