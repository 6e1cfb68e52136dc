// What a step that can fail answers: its value, or why it failed as one line for the player.
//
//   Result<int> Parse(std::string_view text) {
//     if (text.empty()) return Fail("nothing to read");
//     return 42;
//   }
//   if (const Result<int> n = Parse(text); !n) Say(n.error()); else Use(*n);
//
// Result<void> holds no value: Ok() or a failure.
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace kv {

// Why something failed: a message for the player, without the program's name or an end of line.
struct Failure {
  std::string message;
};

inline Failure Fail(std::string message) { return Failure{std::move(message)}; }

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : held_(std::in_place_index<0>, std::move(value)) {}  // implicit: return a value
  Result(Failure failure)
      : held_(std::in_place_index<1>, std::move(failure)) {}  // implicit: return Fail(...)

  bool ok() const { return held_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & {
    assert(ok());
    return std::get<0>(held_);
  }
  const T& value() const& {
    assert(ok());
    return std::get<0>(held_);
  }
  T&& value() && {
    assert(ok());
    return std::get<0>(std::move(held_));
  }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // Why it failed; empty when it did not.
  const std::string& error() const {
    static const std::string none;
    return ok() ? none : std::get<1>(held_).message;
  }

 private:
  std::variant<T, Failure> held_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure)
      : failed_(true), error_(std::move(failure.message)) {}  // implicit: return Fail(...)

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return error_; }

 private:
  bool failed_ = false;
  std::string error_;
};

inline Result<void> Ok() { return {}; }

}  // namespace kv
