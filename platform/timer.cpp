#include "platform/timer.h"

#include <vector>

#include "platform/system.h"

namespace kv::platform {

namespace {

struct Timer {
  Millis interval;
  bool enabled;
  Millis deadline;
};

std::vector<Timer> timers;

Timer& TimerAt(TimerId id) {
  if (id < 0 || static_cast<std::size_t>(id) >= timers.size()) Fatal("Invalid timer");
  return timers[static_cast<std::size_t>(id)];
}

}  // namespace

TimerId CreateTimer(Millis interval, bool enabled, Millis now) {
  interval = interval < 1 ? 1 : interval;
  timers.push_back(Timer{interval, enabled, now + interval});
  return static_cast<TimerId>(timers.size() - 1);
}

void StartTimer(TimerId id, Millis now) {
  Timer& timer = TimerAt(id);
  timer.enabled = true;
  timer.deadline = now + timer.interval;
}

void StopTimer(TimerId id) { TimerAt(id).enabled = false; }

bool TimerEnabled(TimerId id) { return TimerAt(id).enabled; }

void StopAllTimers() {
  for (Timer& timer : timers) timer.enabled = false;
}

void DeleteAllTimers() { timers.clear(); }

std::optional<Millis> NextDeadline() {
  std::optional<Millis> next;
  for (const Timer& timer : timers)
    if (timer.enabled && (!next || timer.deadline < *next)) next = timer.deadline;
  return next;
}

std::optional<TimerId> TakeDueTimer(Millis now) {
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
    timer.deadline += ((now - timer.deadline) / timer.interval + 1) * timer.interval;
  }
  return due;
}

}  // namespace kv::platform
