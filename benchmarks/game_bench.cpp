// What one tick and one frame of the game cost, with the game's own pictures. Every benchmark but
// the skipped frame gives a frame that changes from tick to tick, as play does, so that a frame
// that is skipped cannot pass for a fast one.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "engine/motor.h"
#include "fakes/fake_os.h"
#include "game/game.h"
#include "platform/input.h"
#include "support/boot.h"
#include "window/fgame.h"

namespace kv::bench {
namespace {

using mGame::State;

void Boot() { test::BootGame(KIUVOLA_BENCH_FOLDER); }

// A heat that differs from the last tick's, within the band: the needle and the readout move.
Int16 NextTemperature() {
  static int step = 0;
  step = (step + 1) % 40;
  return 65 + step;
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

// Clear, gauge, bucket, whisk, needle, two readouts, present: the heat changes every frame.
void BM_Frame(benchmark::State& state) {
  Boot();
  State.WhiskShown = True;
  Measure(state, [] {
    State.Temperature = NextTemperature();
    mGame::DrawScene(mGame::NeedleAngle(State.Temperature));
  });
}
BENCHMARK(BM_Frame);

// A frame like the last one: a lost game, redrawn every tick.
void BM_SkippedFrame(benchmark::State& state) {
  Boot();
  State.Playing = False;
  mGame::GameTick();
  Measure(state, [] { mGame::GameTick(); });
}
BENCHMARK(BM_SkippedFrame);

void BM_SetBackgroundJpeg(benchmark::State& state) {
  Boot();
  Measure(state, [] { mMotor::SetBackground("saunah.jpg", 0); });
}
BENCHMARK(BM_SetBackgroundJpeg);

void BM_SaunaTickWithoutThrow(benchmark::State& state) {
  Boot();
  Measure(state, [] {
    State.Temperature = NextTemperature();
    mGame::GameTick();
  });
}
BENCHMARK(BM_SaunaTickWithoutThrow);

// Space held: every tick reads the steam picture again.
void BM_SaunaTickWithThrow(benchmark::State& state) {
  Boot();
  platform::KeyPressed(platform::Key::Space);
  Measure(state, [] {
    State.Temperature = NextTemperature();
    State.Water = 3;
    mGame::GameTick();
  });
}
BENCHMARK(BM_SaunaTickWithThrow);

// The first tick of a swim, whose frame is new: every tick alternates between two game folders
// with different swim pictures, both decoded already, so the whole picture is drawn and sent.
void BM_SwimTick(benchmark::State& state) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("kiuvola-bench-" + std::to_string(getpid()));
  fs::create_directories(folder / "pics");
  fs::copy_file(fs::path(KIUVOLA_BENCH_FOLDER) / "pics" / "sauna.jpg",
                folder / "pics" / "pulahdus.jpg", fs::copy_options::overwrite_existing);
  const std::string other = folder.string();
  Boot();
  State.Mode = mGame::ModeSwim;
  bool flip = false;
  Measure(state, [&] {
    flip = !flip;
    fake::os.programFolder = flip ? other : KIUVOLA_BENCH_FOLDER;
    State.SwimCount = 1;
    mGame::GameTick();
  });
  fake::os.programFolder = KIUVOLA_BENCH_FOLDER;
  std::error_code ignored;
  fs::remove_all(other, ignored);
}
BENCHMARK(BM_SwimTick);

}  // namespace
}  // namespace kv::bench

BENCHMARK_MAIN();
