// What the program asks of the system: its folder, the clock, and the one way out on failure.
#pragma once

#include <string>
#include <string_view>

#include "platform/timer.h"

namespace kv::platform {

// Ends the program: one line on stderr, a message box where a display exists, exit status 1.
// Guarded against re-entry.
[[noreturn]] void Fatal(std::string_view error);

// The folder of the executable's real file (links resolved), without a trailing "/".
const std::string& ProgramFolder();

// The time of day in seconds since local midnight.
float TimeOfDay();

// Milliseconds of a monotonic clock, for the timers.
Millis MonotonicMillis();

}  // namespace kv::platform
