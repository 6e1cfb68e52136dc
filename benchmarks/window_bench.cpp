// What the window's repaint costs: one whole client-area image to the screen. Under X it goes
// through shared memory; without a display it runs on SDL's dummy driver.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench_clock.h"
#include "platform/fit.h"
#include "platform/raster.h"
#include "platform/video.h"

namespace kv::bench {
namespace {

void BM_WindowRepaint(benchmark::State& state) {
  static bool open = [] {
    if (!std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
      setenv("SDL_VIDEODRIVER", "dummy", 1);
    platform::CreateGameWindow(platform::NewWindow{"Kiuvola 2004", 800, 600, ""});
    platform::ShowGameWindow();
    return true;
  }();
  benchmark::DoNotOptimize(open);
  // The whole drawing area, as after a change of background.
  const platform::Image client = platform::MakeImage(800, 600, 0xC8D0D4);
  platform::Image frame = platform::MakeImage(900, 776, 0x603018);
  const platform::Rect area{2, 2, 796, 596};
  platform::Pixel shade = 0;
  Measure(state, [&] {
    frame.At(400, 300) = ++shade;
    platform::ShowFrame(client, frame, area, {platform::Rect{0, 0, 796, 596}});
  });
}
BENCHMARK(BM_WindowRepaint);

// A whole frame blended up to fill a 1920 x 1080 screen (1440 x 1080), as full screen does for
// the first frame of a swim; the copy into the window is left out.
void BM_SmoothFill1920x1080(benchmark::State& state) {
  platform::Image frame = platform::MakeImage(800, 600, 0x603018);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) frame.At(x, y) = static_cast<platform::Pixel>(x * 977 + y * 131);
  const platform::Fit fit = platform::FitFrame(1920, 1080, 800, 600, false);
  platform::Smooth smooth;
  platform::PrepareSmooth(smooth, fit, 800, 600);
  platform::Image out = platform::MakeImage(fit.width, fit.height, 0);
  Measure(state, [&] {
    for (int y = 0; y < fit.height; ++y)
      platform::SmoothRow(smooth, frame, y, 0, fit.width, &out.At(0, y));
    benchmark::DoNotOptimize(out.pixels.data());
  });
}
BENCHMARK(BM_SmoothFill1920x1080);

}  // namespace
}  // namespace kv::bench

BENCHMARK_MAIN();
