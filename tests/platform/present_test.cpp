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

}  // namespace
}  // namespace kv::platform
