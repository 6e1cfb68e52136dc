#include "platform/random.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace kv::platform {
namespace {

std::vector<float> Draws(float seed, int count) {
  Randomize(seed);
  std::vector<float> out(count);
  for (float& r : out) r = Rnd();
  return out;
}

// The rules' Int: the whole part, rounding down.
int Int(float x) { return static_cast<int>(std::floor(x)); }

TEST(RandomTest, DrawsAreInUnitRangeAndUniform) {
  constexpr int kDraws = 1000000;
  Randomize(12345.0f);
  std::array<int, 10> bins{};
  double sum = 0;
  float lowest = 1, highest = 0;
  for (int i = 0; i < kDraws; ++i) {
    const float r = Rnd();
    ASSERT_GE(r, 0.0f);
    ASSERT_LT(r, 1.0f);
    sum += r;
    lowest = std::min(lowest, r);
    highest = std::max(highest, r);
    ++bins[static_cast<std::size_t>(r * 10)];
  }
  EXPECT_NEAR(sum / kDraws, 0.5, 0.002);
  EXPECT_LT(lowest, 1e-4f);
  EXPECT_GT(highest, 1 - 1e-4f);
  for (std::size_t b = 0; b < bins.size(); ++b)
    EXPECT_NEAR(bins[b], kDraws / 10, kDraws / 10 * 0.02) << "bin " << b;
}

TEST(RandomTest, SuccessiveDrawsAreNotCorrelated) {
  constexpr int kDraws = 200000;
  Randomize(7.0f);
  float previous = Rnd();
  double sumProduct = 0;
  for (int i = 0; i < kDraws; ++i) {
    const float r = Rnd();
    sumProduct += (previous - 0.5) * (r - 0.5);
    previous = r;
  }
  // Independent uniforms: the mean of the product is 0, its spread 1/12 per draw.
  EXPECT_NEAR(sumProduct / kDraws, 0.0, 5.0 / 12 / std::sqrt(kDraws));
}

TEST(RandomTest, SameSeedGivesSameSequence) {
  const std::vector<float> first = Draws(45000.0f, 1000);
  Draws(3.0f, 17);  // something else in between
  EXPECT_EQ(Draws(45000.0f, 1000), first);
}

TEST(RandomTest, NearbySeedsGiveDifferentSequences) {
  // Neighbouring floats: the seed is the time of day, and a frame apart must not repeat.
  const float seeds[] = {45000.0f, 45000.0039f, 0.0f, 1.0f, -1.0f, 86399.99f};
  ASSERT_NE(seeds[0], seeds[1]);
  std::vector<std::vector<float>> sequences;
  for (float seed : seeds) sequences.push_back(Draws(seed, 100));
  for (std::size_t a = 0; a < sequences.size(); ++a) {
    for (std::size_t b = a + 1; b < sequences.size(); ++b) {
      int same = 0;
      for (int i = 0; i < 100; ++i) same += sequences[a][i] == sequences[b][i];
      EXPECT_LE(same, 1) << "seeds " << seeds[a] << " and " << seeds[b];
    }
  }
}

TEST(RandomTest, WholeNumberDrawsCoverTheirRange) {
  // The rules scale a draw to n whole numbers (a rise of 1-5, a chance in a hundred): every one
  // of them comes up, equally often, and n itself never does.
  for (const int n : {5, 100}) {
    SCOPED_TRACE(n);
    Randomize(45000.0f);
    std::vector<int> counts(static_cast<std::size_t>(n));
    const int draws = 20000 * n;
    for (int i = 0; i < draws; ++i) {
      const int k = Int(Rnd() * static_cast<float>(n));
      ASSERT_GE(k, 0);
      ASSERT_LT(k, n);
      ++counts[static_cast<std::size_t>(k)];
    }
    for (int k = 0; k < n; ++k) EXPECT_NEAR(counts[k], 20000, 20000 * 0.05) << k;
  }
}

}  // namespace
}  // namespace kv::platform
