/*
 * Keeps a list of repeating timers and a scaled, pausable clock on which their deadlines are
 * measured. Callers pass in monotonic time; TimerClock turns it into the timers' time to set and
 * test deadlines, and Earliest turns the nearest deadline back into monotonic time to sleep until.
 * Taking a due timer also moves its deadline on, so each call hands out one timer and repeated
 * calls drain the rest.
 */
#include "platform/timer.h"

#include <vector>

#include "language/language.h"
#include "platform/system.h"

namespace kv::platform {

namespace {

struct Timer {
  Millis interval;
  bool enabled;
  Millis deadline;
  bool resting = false;
};

// A TimerId is an index here. Single timers are never erased, so an id holds until
// DeleteAllTimers; a reference may dangle after the next push_back.
std::vector<Timer> timers;
unsigned timerSets = 0;  // DeleteAllTimers so far

// The timers' time is timerMark at realMark of the monotonic clock, and from there runs at pace
// percent of it, or stands still while paused. Deadlines are in the timers' time.
struct Clock {
  int pace = 100;
  bool paused = false;
  Millis realMark = 0;
  Millis timerMark = 0;
};
Clock clock;

Timer& TimerAt(TimerId id) {
  if (id < 0 || static_cast<std::size_t>(id) >= timers.size())
    Fatal(language::CommandText("Invalid timer"));
  return timers[static_cast<std::size_t>(id)];
}

}  // namespace

Millis TimerClock(Millis now) {
  if (clock.paused) return clock.timerMark;
  // Rounds down: at pace 50 with marks 1000 real and 400 timer, now 1101 gives 400 + 5050 / 100 =
  // 450.
  return clock.timerMark + (now - clock.realMark) * clock.pace / 100;
}

void SetTimerPace(int percent, Millis now) {
  // Must come first: TimerClock still needs the old mark and pace to count the time already run.
  clock.timerMark = TimerClock(now);
  clock.realMark = now;
  clock.pace = percent < 10 ? 10 : percent > 100 ? 100 : percent;
}

void PauseTimerClock(Millis now) {
  if (clock.paused) return;
  clock.timerMark = TimerClock(now);
  clock.realMark = now;
  clock.paused = true;
}

void ResumeTimerClock(Millis now) {
  if (!clock.paused) return;
  // Moving only the real mark leaves the paused span out of the timers' time.
  clock.realMark = now;
  clock.paused = false;
}

bool TimerClockPaused() { return clock.paused; }

TimerId CreateTimer(Millis interval, bool enabled, Millis now) {
  // TakeDueTimer divides by the interval, so it must not be zero.
  interval = interval < 1 ? 1 : interval;
  timers.push_back(Timer{interval, enabled, TimerClock(now) + interval});
  return static_cast<TimerId>(timers.size() - 1);
}

void StartTimer(TimerId id, Millis now) {
  Timer& timer = TimerAt(id);
  timer.enabled = true;
  timer.resting = false;
  timer.deadline = TimerClock(now) + timer.interval;
}

void StopTimer(TimerId id) { TimerAt(id).enabled = false; }

bool TimerEnabled(TimerId id) { return TimerAt(id).enabled; }

void StopAllTimers() {
  for (Timer& timer : timers) timer.enabled = false;
}

void DeleteAllTimers() {
  timers.clear();
  clock = Clock{};
  ++timerSets;
}

unsigned TimerSets() { return timerSets; }

namespace {

std::optional<Millis> Earliest(bool withResting) {
  if (clock.paused) return std::nullopt;
  std::optional<Millis> next;
  for (const Timer& timer : timers)
    if (timer.enabled && (withResting || !timer.resting) && (!next || timer.deadline < *next))
      next = timer.deadline;
  if (!next) return next;
  // The first monotonic millisecond at which the timers' clock has reached the deadline.
  const Millis ahead = *next - clock.timerMark;
  // Rounds up, so that the sleeper does not wake a millisecond early: at pace 30, 10 ahead gives
  // 1029 / 30 = 34, where 33 would reach only 9.
  return clock.realMark + (ahead > 0 ? (ahead * 100 + clock.pace - 1) / clock.pace : ahead);
}

}  // namespace

std::optional<Millis> NextDeadline() { return Earliest(true); }

std::optional<Millis> NextWake() { return Earliest(false); }

std::optional<TimerId> TakeDueTimer(Millis realNow) {
  if (clock.paused) return std::nullopt;
  const Millis now = TimerClock(realNow);
  std::optional<TimerId> due;
  for (std::size_t i = 0; i < timers.size(); ++i) {
    const Timer& timer = timers[i];
    if (timer.enabled && timer.deadline <= now &&
        (!due || timer.deadline < timers[static_cast<std::size_t>(*due)].deadline))
      due = static_cast<TimerId>(i);
  }
  if (due) {
    // Whole intervals keep the phase; skipping every one already past keeps late ticks from
    // piling up.
    Timer& timer = timers[static_cast<std::size_t>(*due)];
    // With deadline 1000, interval 20 and now 1050, this adds (2 + 1) * 20, giving 1060.
    timer.deadline += ((now - timer.deadline) / timer.interval + 1) * timer.interval;
  }
  return due;
}

void SetTimerResting(TimerId id, bool resting) { TimerAt(id).resting = resting; }

bool TimerAwake(TimerId id) {
  if (id < 0 || static_cast<std::size_t>(id) >= timers.size()) return false;
  const Timer& timer = timers[static_cast<std::size_t>(id)];
  return timer.enabled && !timer.resting && !clock.paused;
}

std::optional<TimerId> TakeWakingTimer(Millis now) {
  // Ends because each take moves that timer's deadline past now.
  while (const std::optional<TimerId> due = TakeDueTimer(now)) {
    if (!timers[static_cast<std::size_t>(*due)].resting) return due;
  }
  return std::nullopt;
}

}  // namespace kv::platform
