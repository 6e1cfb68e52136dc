// Timers with millisecond intervals on the single event thread. Deadlines advance by whole
// intervals, so they do not drift; ticks that fall due while a handler runs are dropped, not
// piled up. Times given and answered are milliseconds of a monotonic clock; the timers count them
// on a clock of their own, which runs at a pace of 10 to 100 percent and can be stopped. At 100,
// never stopped, the two clocks are one.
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
// No timers, and the timers' clock at full pace, running, one with the monotonic clock.
void DeleteAllTimers();
// How many times DeleteAllTimers has run: an id taken before the last one names no timer now,
// whatever the timers made since are numbered.
unsigned TimerSets();

// The timers' clock from now on runs at percent (10-100) of the monotonic clock's pace.
void SetTimerPace(int percent, Millis now);
// Stops the timers' clock: no timer comes due, and each keeps the time it had left. Resuming
// starts the clock again from where it stopped. Both do nothing when already so.
void PauseTimerClock(Millis now);
void ResumeTimerClock(Millis now);
bool TimerClockPaused();
// The timers' own time at the monotonic time now.
Millis TimerClock(Millis now);

// The earliest deadline of a running timer, in monotonic time; empty while the clock is stopped.
std::optional<Millis> NextDeadline();
// The running timer that is due at now (earliest deadline first, then the first created), with
// its deadline moved past now. Empty when none is due.
std::optional<TimerId> TakeDueTimer(Millis now);

// Resting: while a timer's ticks can change nothing, the event pump neither wakes for them nor
// hands them on; they fall due and pass unseen, and the timer keeps its phase. TakeDueTimer still
// answers a resting timer. Starting a timer or deleting them all ends its rest.
void SetTimerResting(TimerId id, bool resting);
// Running, not resting, and the timers' clock running: the pump will wake for its next tick.
// False for an id that names no timer.
bool TimerAwake(TimerId id);
// What the pump waits for and takes: as NextDeadline and TakeDueTimer, with the resting timers'
// ticks passed over (a due one moves past now, unanswered).
std::optional<Millis> NextWake();
std::optional<TimerId> TakeWakingTimer(Millis now);

}  // namespace kv::platform
