// Measures each benchmark against a plain copy of the back buffer taken in the same run, so the
// figures travel between machines.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kv::bench {

constexpr std::size_t kBackBufferBytes = 900u * 776u * 4u;

// Nanoseconds for one memcpy of the back buffer: the best of many, so a stray stall does not count.
inline double MemcpyNanos() {
  static const double nanos = [] {
    std::vector<std::uint8_t> from(kBackBufferBytes, 1), to(kBackBufferBytes, 0);
    double best = 1e18;
    for (int round = 0; round < 200; ++round) {
      const auto start = std::chrono::steady_clock::now();
      std::memcpy(to.data(), from.data(), kBackBufferBytes);
      benchmark::DoNotOptimize(to.data());
      benchmark::ClobberMemory();
      const auto stop = std::chrono::steady_clock::now();
      best = std::min(best, std::chrono::duration<double, std::nano>(stop - start).count());
    }
    return best;
  }();
  return nanos;
}

// Runs body once an iteration and reports its mean time as a multiple of that memcpy.
template <typename Body>
void Measure(benchmark::State& state, Body body) {
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) body();
  const double nanos =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  if (state.iterations() > 0)
    state.counters["x_memcpy"] = nanos / static_cast<double>(state.iterations()) / MemcpyNanos();
}

}  // namespace kv::bench
