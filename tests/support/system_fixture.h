// What the tests of the platform's system half share: death tests in fresh runs of the program,
// an environment variable set for a test's length, and a window to open.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "platform/video.h"

namespace kv::platform {

// A death test's statement runs in a fresh run of this program, so that its changes to the
// environment and to SDL stay there.
class SystemTest : public testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// An environment variable set (or unset, for nullptr) for the test's length.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    Set(value);
  }
  ~ScopedEnv() { Set(old_ ? old_->c_str() : nullptr); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void Set(const char* value) {
    if (value)
      setenv(name_, value, 1);
    else
      unsetenv(name_);
    tzset();
  }
  const char* name_;
  std::optional<std::string> old_;
};

constexpr NewWindow kWindow{"Kiuvola 2004", 800, 600, ""};

}  // namespace kv::platform
