// The whole numbers of the engine and the game: signed 16 bits, and any result that leaves that
// range, a product included, stops the game with "Overflow" instead of wrapping round.
#pragma once

#include <cmath>
#include <cstdint>

namespace kv {

[[noreturn]] void OverflowError();

class Int16 {
 public:
  constexpr Int16() = default;
  constexpr Int16(int value) : value_(Checked(value)) {}  // NOLINT: literals read as in the rules

  // From floating point: round to nearest, ties to even, then the same range check.
  static Int16 Round(double value) {
    // Ties go to even: -32768.5 becomes -32768, 32767.5 becomes 32768. NaN fails too.
    if (!(value >= -32768.5 && value < 32767.5)) OverflowError();
    return Int16(static_cast<int>(std::nearbyint(value)));
  }

  constexpr std::int16_t Value() const { return value_; }
  constexpr explicit operator double() const { return value_; }
  constexpr explicit operator float() const { return value_; }

  friend constexpr Int16 operator+(Int16 a, Int16 b) { return Int16(int{a.value_} + b.value_); }
  friend constexpr Int16 operator-(Int16 a, Int16 b) { return Int16(int{a.value_} - b.value_); }
  friend constexpr Int16 operator*(Int16 a, Int16 b) { return Int16(int{a.value_} * b.value_); }
  friend constexpr Int16 operator-(Int16 a) { return Int16(-int{a.value_}); }
  friend constexpr bool operator==(Int16 a, Int16 b) = default;
  friend constexpr auto operator<=>(Int16 a, Int16 b) = default;

 private:
  static constexpr std::int16_t Checked(int value) {
    if (value < -32768 || value > 32767) OverflowError();
    return static_cast<std::int16_t>(value);
  }
  std::int16_t value_ = 0;
};

// Booleans are whole numbers too.
constexpr Int16 True = -1;
constexpr Int16 False = 0;

}  // namespace kv
