// Presenting: the frame in the window, scaled by a whole factor, and only what changed sent.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/raster.h"
#include "platform/video.h"
#include "platform/window_state.h"
#include "support/system_fixture.h"

// Last: Xlib's macros (None, Status) would rename GoogleTest's own.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace kv::platform {
namespace {

// Shows a small frame in a window of the given scale on the dummy driver, and exits 0 if the
// window holds it scaled as it should, non-zero where it does not.
[[noreturn]] void ShowScaledAndCheck(int scale) {
  alarm(20);
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  NewWindow window = kWindow;
  window.width = 8;
  window.height = 6;
  window.scale = scale;
  CreateGameWindow(window);
  ShowGameWindow();
  // Client: an edge of 1 pixel in colour AA round content BB, whose pixel (2, 1) is CC.
  const Image client = MakeImage(8, 6, 0x0000AA);
  Image content = MakeImage(6, 4, 0x0000BB);
  content.At(2, 1) = 0x0000CC;
  ShowFrame(client, content, Rect{1, 1, 6, 4}, {});
  content.At(5, 3) = 0x0000DD;  // a later change, sent as a rectangle
  content.At(0, 0) = 0x0000EE;  // changed but not named: stays as it was
  ShowFrame(client, content, Rect{1, 1, 6, 4}, {Rect{5, 3, 1, 1}});
  SDL_Surface* surface = SDL_GetWindowSurface(GameWindowHandle());
  if (surface == nullptr || surface->w != 8 * scale || surface->h != 6 * scale) std::exit(3);
  for (int y = 0; y < 6 * scale; ++y)
    for (int x = 0; x < 8 * scale; ++x) {
      Uint32 pixel = 0;
      std::memcpy(&pixel, static_cast<Uint8*>(surface->pixels) + y * surface->pitch + x * 4, 4);
      Uint8 r = 0, g = 0, b = 0;
      SDL_GetRGB(pixel, surface->format, &r, &g, &b);
      const int cx = x / scale, cy = y / scale;
      int want = cx == 0 || cy == 0 || cx == 7 || cy == 5 ? 0xAA : 0xBB;
      if (cx == 3 && cy == 2) want = 0xCC;
      if (cx == 6 && cy == 4) want = 0xDD;
      if (b != want) {
        std::fprintf(stderr, "at %d,%d: %02x, not %02x\n", x, y, b, want);
        std::exit(4);
      }
    }
  std::exit(0);
}

// What the window shows: the frame scaled by a whole factor, nearest neighbour, and after the
// first whole copy only the changed rectangles copied again.
TEST_F(SystemTest, TheFrameIsScaledByAWholeFactor) {
  for (int scale : {1, 2, 3}) {
    SCOPED_TRACE(scale);
    EXPECT_EXIT(ShowScaledAndCheck(scale), testing::ExitedWithCode(0), "");
  }
}

// The window surface's blue channel at (x, y).
int BlueAt(int x, int y) {
  SDL_Surface* surface = SDL_GetWindowSurface(GameWindowHandle());
  Uint32 pixel = 0;
  std::memcpy(&pixel, static_cast<Uint8*>(surface->pixels) + y * surface->pitch + x * 4, 4);
  Uint8 r = 0, g = 0, b = 0;
  SDL_GetRGB(pixel, surface->format, &r, &g, &b);
  return b;
}

// A panel over the frame: on top of what changes under it, and gone without a trace. Exits 0
// where the window shows all of that, non-zero where not.
[[noreturn]] void ShowPanelAndCheck(int scale) {
  alarm(20);
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  NewWindow window = kWindow;
  window.width = 8;
  window.height = 6;
  window.scale = scale;
  CreateGameWindow(window);
  ShowGameWindow();
  const Image client = MakeImage(8, 6, 0x0000AA);
  Image content = MakeImage(6, 4, 0x0000BB);
  const Rect at{1, 1, 6, 4};
  ShowFrame(client, content, at, {});
  const Image panel = MakeImage(2, 2, 0x000011);
  ShowPanel(&panel, Rect{3, 2, 2, 2});  // on screen at once, with no new frame
  auto expect = [&](int cx, int cy, int want, int code) {
    for (int y = cy * scale; y < (cy + 1) * scale; ++y)
      for (int x = cx * scale; x < (cx + 1) * scale; ++x)
        if (BlueAt(x, y) != want) {
          std::fprintf(stderr, "step %d: at %d,%d: %02x, not %02x\n", code, x, y, BlueAt(x, y),
                       want);
          std::exit(code);
        }
  };
  expect(3, 2, 0x11, 3);
  expect(2, 2, 0xBB, 4);
  // A change under the panel and beside it: the panel stays on top.
  content.At(2, 1) = 0x0000CC;
  content.At(1, 1) = 0x0000CC;
  ShowFrame(client, content, at, {Rect{1, 1, 2, 1}});
  expect(3, 2, 0x11, 5);
  expect(2, 2, 0xCC, 6);
  ShowPanel(nullptr, Rect{});
  expect(3, 2, 0xCC, 7);
  expect(4, 3, 0xBB, 8);
  std::exit(0);
}

TEST_F(SystemTest, APanelLiesOverTheFrameAndGoesWithoutATrace) {
  for (int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    EXPECT_EXIT(ShowPanelAndCheck(scale), testing::ExitedWithCode(0), "");
  }
}

// A window a fraction larger than the frame shows it blended up to fill its height, black
// beside; a part sent alone comes out as the whole sent again would.
[[noreturn]] void ShowSmoothAndCheck() {
  alarm(20);
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  NewWindow window = kWindow;
  window.width = 8;
  window.height = 6;
  CreateGameWindow(window);
  ShowGameWindow();
  SDL_SetWindowSize(GameWindowHandle(), 16, 9);  // 1.5 of the height: 12 x 9 at x = 2
  const Image client = MakeImage(8, 6, 0x0000AA);
  Image content = MakeImage(6, 4, 0x0000BB);
  const Rect at{1, 1, 6, 4};
  ShowFrame(client, content, at, {});
  SDL_Surface* surface = SDL_GetWindowSurface(GameWindowHandle());
  if (surface == nullptr || surface->w != 16 || surface->h != 9) std::exit(3);
  for (int y = 0; y < 9; ++y) {
    if (BlueAt(0, y) != 0 || BlueAt(1, y) != 0 || BlueAt(14, y) != 0 || BlueAt(15, y) != 0)
      std::exit(4);                                                   // not black beside
    if (BlueAt(2, y) != 0xAA || BlueAt(13, y) != 0xAA) std::exit(5);  // the edge reaches them
  }
  if (BlueAt(6, 4) <= 0xAA) std::exit(6);  // the content, within
  content.At(3, 2) = 0x0000FF;
  ShowFrame(client, content, at, {Rect{3, 2, 1, 1}});
  int parts[16][9];
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 16; ++x) parts[x][y] = BlueAt(x, y);
  RefillWindow();  // the whole again, from the same frame
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 16; ++x)
      if (BlueAt(x, y) != parts[x][y]) {
        std::fprintf(stderr, "at %d,%d: %02x in part, %02x whole\n", x, y, parts[x][y],
                     BlueAt(x, y));
        std::exit(7);
      }
  std::exit(0);
}

TEST_F(SystemTest, AFractionLargerWindowIsFilledSmoothly) {
  EXPECT_EXIT(ShowSmoothAndCheck(), testing::ExitedWithCode(0), "");
}

// An Xvfb of the statement's own, which ends with it: its display, or empty where it does not
// come up.
std::string StartXvfb() {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    close(fds[0]);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 1);
    dup2(null, 2);
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
           "tcp", "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  pollfd in{fds[0], POLLIN, 0};
  char c = 0;
  while (poll(&in, 1, 15000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  return number.empty() ? std::string() : ":" + number;
}

// A frame whose background the X server holds, then a plain area of it well below the top row
// put on screen from the server's copy: the window shows the picture's own rows there, each in
// its place. Exits 0 where it does, non-zero where not.
[[noreturn]] void ShowBackdropAndCheck() {
  alarm(30);
  const std::string display = StartXvfb();
  if (display.empty()) std::exit(2);
  setenv("DISPLAY", display.c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  setenv("SDL_VIDEODRIVER", "x11", 1);
  CreateGameWindow(kWindow);
  ShowGameWindow();
  for (int i = 0; i < 200 && !shown.frameShown; ++i) {
    SDL_PumpEvents();
    SDL_Delay(5);
    if (SDL_GetWindowFlags(GameWindowHandle()) & SDL_WINDOW_SHOWN) break;
  }
  SDL_Delay(100);  // mapped
  // Every pixel of the picture tells its place; the back buffer is one plain colour.
  Image pixels = MakeImage(800, 600, 0);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) pixels.At(x, y) = static_cast<Pixel>((y << 12) | x);
  const Picture picture = std::make_shared<const Image>(std::move(pixels));
  const Image client = MakeImage(800, 600, 0x0000AA);
  const Image content = MakeImage(790, 590, 0x000011);
  const Rect at{5, 5, 790, 590};
  ShowFrame(client, content, at, {}, picture);  // the server is handed a copy after it
  const Rect plain{40, 300, 200, 30};
  if (!ShowBackdrop(at, Backdrop{picture, {plain}})) std::exit(3);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(GameWindowHandle(), &info)) std::exit(4);
  Display* x = info.info.x11.display;
  XSync(x, False);
  XImage* shot = XGetImage(x, info.info.x11.window, at.x + plain.x, at.y + plain.y,
                           static_cast<unsigned>(plain.width), static_cast<unsigned>(plain.height),
                           AllPlanes, ZPixmap);
  if (shot == nullptr) std::exit(5);
  for (int y = 0; y < plain.height; ++y)
    for (int x0 = 0; x0 < plain.width; ++x0) {
      const unsigned long got = XGetPixel(shot, x0, y) & 0xFFFFFF;
      const Pixel want = picture->At(plain.x + x0, plain.y + y) & 0xFFFFFF;
      if (got != want) {
        std::fprintf(stderr, "at %d,%d of the area: %06lx, not %06x\n", x0, y, got, want);
        std::exit(6);
      }
    }
  std::exit(0);
}

TEST_F(SystemTest, APlainAreaBelowTheTopRowComesFromTheServersCopyInItsPlace) {
  if (std::system("command -v Xvfb > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Xvfb";
  EXPECT_EXIT(ShowBackdropAndCheck(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kv::platform
