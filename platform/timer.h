// Timers with millisecond intervals on the single event thread. Deadlines advance by whole
// intervals, so they do not drift; ticks that fall due while a handler runs are dropped, not
// piled up. Times are milliseconds of a monotonic clock.
#pragma once

#include <cstdint>
#include <optional>

namespace kv::platform {

using Millis = std::int64_t;
using TimerId = int;

TimerId CreateTimer(Millis interval, bool enabled, Millis now);
// Starts the timer; a running timer restarts its interval from now.
void StartTimer(TimerId id, Millis now);
void StopTimer(TimerId id);
bool TimerEnabled(TimerId id);
void StopAllTimers();
void DeleteAllTimers();

// The earliest deadline of a running timer.
std::optional<Millis> NextDeadline();
// The running timer that is due at now (earliest deadline first, then the first created), with
// its deadline moved past now. Empty when none is due.
std::optional<TimerId> TakeDueTimer(Millis now);

}  // namespace kv::platform
