#include "platform/random.h"

#include <bit>
#include <cstdint>

namespace kv::platform {

namespace {

std::uint64_t state = 0x853C49E6748FEA9BULL;

// SplitMix64: every seed, even a small or repeated one, starts a well-mixed sequence.
std::uint64_t Next() {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

}  // namespace

void Randomize(float seed) { state = std::bit_cast<std::uint32_t>(seed) * 0x2545F4914F6CDD1DULL; }

float Rnd() {
  // 24 random bits fill a float's mantissa exactly, so the answer is below 1.
  return static_cast<float>(Next() >> 40) * (1.0f / 16777216.0f);
}

}  // namespace kv::platform
