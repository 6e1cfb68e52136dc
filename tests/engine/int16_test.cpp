/*
 * Checks a 16-bit signed integer whose arithmetic, construction and rounding either give a value
 * from -32768 to 32767 or end the process with an Overflow message. In-range results are mostly
 * compared directly in the test process. Cases that must overflow run as death tests, where a
 * child process evaluates the expression and its exit code and stderr are matched. Most inputs sit
 * on a limit or one step past it.
 */
#include "engine/int16.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace kv {
namespace {

// Death tests below fork; the thread-safe style re-runs the binary so each one starts clean.
class Int16Test : public testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

using Int16DeathTest = Int16Test;

TEST_F(Int16Test, ArithmeticInRange) {
  // The operators run while this table is built, so a row that overflowed would end the process
  // before the loop compares anything.
  struct {
    Int16 got;
    int want;
  } const cases[] = {
      {Int16(30000) + Int16(2767), 32767},
      {Int16(-30000) + Int16(-2768), -32768},
      {Int16(-32767) - Int16(1), -32768},
      {Int16(32767) - Int16(32767), 0},
      {Int16(-1) - Int16(32767), -32768},
      {Int16(181) * Int16(181), 32761},
      {Int16(-256) * Int16(128), -32768},
      {Int16(1638) * Int16(20), 32760},
      {Int16(-7) * Int16(-9), 63},
      {-Int16(32767), -32767},
      {-Int16(-32767), 32767},
      {Int16(5) + 3, 8},  // an int on either side reads as Int16
      {7 - Int16(10), -3},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got.Value(), c.want);
}

TEST_F(Int16Test, ComparesWithInts) {
  EXPECT_TRUE(Int16(5) == 5);
  EXPECT_TRUE(5 == Int16(5));
  EXPECT_TRUE(Int16(5) != 6);
  EXPECT_TRUE(Int16(-1) < 0);
  EXPECT_TRUE(3 < Int16(4));
  EXPECT_TRUE(Int16(7) >= 7);
  EXPECT_FALSE(Int16(7) > 7);
  EXPECT_TRUE(Int16(-32768) < Int16(32767));
  EXPECT_TRUE(True == -1);
  EXPECT_TRUE(False == 0);
  EXPECT_TRUE(True < False);  // -1 < 0, as in the rules
  EXPECT_EQ(Int16().Value(), 0);
  EXPECT_EQ(static_cast<double>(Int16(-123)), -123.0);
}

// 2.5 gives 2 and 3.5 gives 4, so neither adding a half and truncating nor rounding halves away
// from zero would pass.
TEST_F(Int16Test, RoundGoesToNearestAndTiesToEven) {
  struct {
    double in;
    int want;
  } const cases[] = {
      {0.5, 0},       {1.5, 2},         {2.5, 2},   {3.5, 4},
      {-0.5, 0},      {-1.5, -2},       {-2.5, -2}, {0.49999, 0},
      {0.50001, 1},   {-0.6, -1},       {71.9, 72}, {90 / 100.0 + 70 + 1, 72},
      {1234.5, 1234}, {-1235.5, -1236},
  };
  for (const auto& c : cases) EXPECT_EQ(Int16::Round(c.in).Value(), c.want) << c.in;
}

// Next to the limits a wrong answer may be an Overflow, which ends the process: each case runs
// in a child that exits 0 only on the right value.
TEST_F(Int16DeathTest, RoundNextToTheLimitsStaysInRange) {
  struct {
    double in;
    int want;
  } const cases[] = {
      {32767.4, 32767},
      {32767.0, 32767},
      {32766.5, 32766},
      {32765.5, 32766},
      {-32768.0, -32768},
      {-32768.4, -32768},
      {-32767.5, -32768},
      // A tie at the bottom goes to the even -32768, which is in range.
      {-32768.5, -32768},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    // A wrong value exits with 2, which keeps it apart from an Overflow, which exits with 1.
    EXPECT_EXIT(std::_Exit(Int16::Round(c.in).Value() == c.want ? 0 : 2),
                testing::ExitedWithCode(0), "");
  }
}

TEST_F(Int16DeathTest, SumOutOfRangeIsOverflow) {
  EXPECT_EXIT(Int16(32767) + Int16(1), testing::ExitedWithCode(1), "Overflow");
  EXPECT_EXIT(Int16(-32768) + Int16(-1), testing::ExitedWithCode(1), "Overflow");
}

TEST_F(Int16DeathTest, DifferenceOutOfRangeIsOverflow) {
  EXPECT_EXIT(Int16(-32768) - Int16(1), testing::ExitedWithCode(1), "Overflow");
  EXPECT_EXIT(Int16(32767) - Int16(-1), testing::ExitedWithCode(1), "Overflow");
  // The result would be 32768: zero is in range, but the lowest value has no positive counterpart.
  EXPECT_EXIT(Int16(0) - Int16(-32768), testing::ExitedWithCode(1), "Overflow");
}

TEST_F(Int16DeathTest, ProductOutOfRangeIsOverflow) {
  // The product is checked, not wrapped: 1639 * 20 = 32780 would wrap to -32756.
  EXPECT_EXIT(Int16(1639) * Int16(20), testing::ExitedWithCode(1), "Overflow");
  // 256 * 128 is 32768, one too many, while -256 * 128 is exactly the lowest value and is accepted
  // above.
  EXPECT_EXIT(Int16(256) * Int16(128), testing::ExitedWithCode(1), "Overflow");
  EXPECT_EXIT(Int16(-32768) * Int16(-1), testing::ExitedWithCode(1), "Overflow");
  EXPECT_EXIT(Int16(300) * Int16(-300), testing::ExitedWithCode(1), "Overflow");
}

TEST_F(Int16DeathTest, NegatingTheLowestIsOverflow) {
  EXPECT_EXIT(-Int16(-32768), testing::ExitedWithCode(1), "Overflow");
}

TEST_F(Int16DeathTest, ConstructingOutOfRangeIsOverflow) {
  EXPECT_EXIT(Int16(32768), testing::ExitedWithCode(1), "Overflow");
  EXPECT_EXIT(Int16(-32769), testing::ExitedWithCode(1), "Overflow");
}

TEST_F(Int16DeathTest, RoundOutOfRangeIsOverflow) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The tie 32767.5 goes to the even 32768, which is out of range, whereas -32768.5 rounds back
  // into it. NaN compares false with both limits, so a check that only looks for values beyond
  // them would miss it.
  for (double in : {32767.5, 32768.0, 40000.0, -32768.6, -32769.0, 1e10, -1e10, nan, inf, -inf}) {
    SCOPED_TRACE(in);
    EXPECT_EXIT(Int16::Round(in), testing::ExitedWithCode(1), "Overflow");
  }
}

TEST_F(Int16DeathTest, OverflowMessageIsTheRunTimeError) {
  // Anchored at both ends, so the child's stderr must hold this line alone; the plain "Overflow"
  // used elsewhere matches anywhere.
  EXPECT_EXIT(Int16(32767) + Int16(1), testing::ExitedWithCode(1),
              "^kiuvola2004: run-time error: Overflow\n$");
}

}  // namespace
}  // namespace kv
