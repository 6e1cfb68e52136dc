// Presenting: the frame in the window, scaled by a whole factor, and only what changed sent.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/raster.h"
#include "platform/video.h"
#include "platform/window_state.h"
#include "support/system_fixture.h"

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

}  // namespace
}  // namespace kv::platform
