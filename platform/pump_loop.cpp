#include <algorithm>
#include <utility>

#include "platform/pump.h"
#include "platform/system.h"

namespace kv::platform {

namespace {

std::optional<TimerId> taken;  // a tick of the input timer, handed on after the events before it
bool takingIn = false;         // events have come that may not all be handled yet
unsigned takenFrom = 0;        // the set of timers it was taken from (TimerSets)

}  // namespace

void ForgetPumpedTick() { taken.reset(); }

void ForgetPumpedEvents() {
  taken.reset();
  takingIn = false;
}

Event PumpEvent(TimerId inputTimer, const PumpWaits& waits) {
  if (taken && takenFrom != TimerSets()) taken.reset();  // a tick of timers since deleted
  for (;;) {
    if (waits.eachTurn != nullptr) waits.eachTurn();
    if (StopSignal() != 0) return Event{.kind = EventKind::Close};
    if (takingIn) {
      if (const std::optional<Event> event = waits.takeIn()) return *event;
      takingIn = false;
    }
    if (taken)
      return Event{.kind = EventKind::TimerTick, .timer = *std::exchange(taken, std::nullopt)};
    std::optional<Millis>* const asked = waits.wakeAsked;
    if (asked != nullptr && *asked && MonotonicMillis() >= **asked) {
      asked->reset();
      return Event{.kind = EventKind::Woken};
    }
    if (const std::optional<TimerId> due = TakeWakingTimer(MonotonicMillis())) {
      if (*due != inputTimer) return Event{.kind = EventKind::TimerTick, .timer = *due};
      // The events are taken in once, right before the tick that polls the keys, so that a key
      // that came before the tick counts in it.
      taken = due;
      takenFrom = TimerSets();
      takingIn = true;
      continue;
    }
    std::optional<Millis> wake = NextWake();
    if (asked != nullptr && *asked) wake = wake ? std::min(*wake, **asked) : **asked;
    if (TimerAwake(inputTimer)) {
      // In play the next tick takes the events in: one sleep to the very millisecond of the next
      // deadline, on the timers' own clock, and a tick costs one wake-up.
      waits.sleepUntil(*wake);
    } else {
      // At rest, paused or with a lost game's frame holding: the display and the kept ticks
      // alone wake the game, and what comes is answered at once.
      takingIn = waits.waitForDisplay(wake);
    }
  }
}

}  // namespace kv::platform
