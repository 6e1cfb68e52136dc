// What the program asks of the system: its folder, the clock, and the one way out on failure.
#pragma once

#include <string>
#include <string_view>

#include "platform/timer.h"

namespace kv::platform {

// The one way out after a run-time failure: one line on stderr, the same report on screen where a
// display is open (SDL's message box, or where that cannot be shown, a small window of the game's
// own, until the player dismisses it), and exit status 1. Guarded against re-entry.
[[noreturn]] void Fatal(std::string_view error);

// The names that the failure report goes by: the program's, which begins the line on stderr, and
// the title of the report on screen. Given once at the start by the layer above; until then both
// are the executable's name as built.
void SetProgramNames(std::string_view program, std::string_view title);

// The same way out where no display can be had: the line on stderr alone, saying why.
[[noreturn]] void NoDisplay(std::string_view why);

// Sends what would otherwise end the program in std::terminate (an uncaught exception, say)
// through Fatal.
void ReportUnhandledFailures();

// For a replay: SIGINT and SIGTERM end it at once, as the close box does (WaitEvent answers
// Close), and StopSignal then says which came. Called before the window opens, so that SDL keeps
// these handlers instead of its own.
void CatchStopSignals();
// The signal that asked the program to stop since CatchStopSignals, or 0.
int StopSignal();

// The folder of the executable's real file (links resolved), without a trailing "/".
const std::string& ProgramFolder();

// The time of day in seconds since local midnight.
float TimeOfDay();

// Milliseconds of the monotonic clock (CLOCK_MONOTONIC), for the timers.
Millis MonotonicMillis();

}  // namespace kv::platform
