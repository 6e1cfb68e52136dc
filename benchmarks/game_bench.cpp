// What one tick and one frame of the game cost, with the game's own pictures.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench_clock.h"
#include "engine/motor.h"
#include "fakes/fake_os.h"
#include "game/game.h"
#include "platform/input.h"
#include "window/fgame.h"

namespace kv::bench {
namespace {

using mGame::State;

void Boot() {
  fake::Reset();
  fake::os.programFolder = KIUVOLA_BENCH_FOLDER;
  platform::ReleaseAllKeys();
  State = {};
  fGame::Create();
  mGame::StartGame();
}

void BM_MemcpyBackBuffer(benchmark::State& state) {
  std::vector<std::uint8_t> from(kBackBufferBytes, 1), to(kBackBufferBytes, 0);
  Measure(state, [&] {
    std::memcpy(to.data(), from.data(), kBackBufferBytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  });
}
BENCHMARK(BM_MemcpyBackBuffer);

// Clear, gauge, bucket, whisk, needle, two readouts, present.
void BM_Frame(benchmark::State& state) {
  Boot();
  State.WhiskShown = True;
  Measure(state, [] { mGame::DrawScene(-(2 * 90) - 45); });
}
BENCHMARK(BM_Frame);

void BM_SetBackgroundJpeg(benchmark::State& state) {
  Boot();
  Measure(state, [] { mMotor::SetBackground("saunah.jpg", 0); });
}
BENCHMARK(BM_SetBackgroundJpeg);

void BM_SaunaTickWithoutThrow(benchmark::State& state) {
  Boot();
  Measure(state, [] { mGame::GameTick(); });
}
BENCHMARK(BM_SaunaTickWithoutThrow);

// Space held: every tick reads the steam picture again.
void BM_SaunaTickWithThrow(benchmark::State& state) {
  Boot();
  platform::KeyPressed(platform::GameKey::Space);
  Measure(state, [] {
    State.Temperature = 90;
    State.Water = 3;
    mGame::GameTick();
  });
}
BENCHMARK(BM_SaunaTickWithThrow);

void BM_SwimTick(benchmark::State& state) {
  Boot();
  State.Mode = mGame::ModeSwim;
  Measure(state, [] {
    State.SwimCount = 1;
    mGame::GameTick();
  });
}
BENCHMARK(BM_SwimTick);

}  // namespace
}  // namespace kv::bench

BENCHMARK_MAIN();
