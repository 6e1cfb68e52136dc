// What the window's repaint costs: one whole client-area image to the screen. Under X it goes
// through shared memory; without a display it runs on SDL's dummy driver.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench_clock.h"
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

}  // namespace
}  // namespace kv::bench

BENCHMARK_MAIN();
