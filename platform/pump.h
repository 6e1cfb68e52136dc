// The event pump's loop over the timers, apart from what it waits on: the real pump gives it the
// display and the system's sleep, a test a scripted clock.
#pragma once

#include <optional>

#include "platform/timer.h"
#include "platform/video.h"

namespace kv::platform {

struct PumpWaits {
  // Takes in the events that have come; answers the first that the window must see.
  std::optional<Event> (*takeIn)();
  // In play: sleeps to the monotonic millisecond given.
  void (*sleepUntil)(Millis wake);
  // At rest: waits for the display's input until the millisecond given, or with no end, and
  // answers whether anything may have come in.
  bool (*waitForDisplay)(std::optional<Millis> wake);
  // A wake-up asked for by the window (WakeAt), answered as Woken once due; null: none.
  std::optional<Millis>* wakeAsked = nullptr;
  // Run at each turn of the loop, before anything else; null: nothing.
  void (*eachTurn)() = nullptr;
};

// WaitEvent's loop: the next event, each tick of the input timer handed on after the events that
// came before it. The pump wakes for the timers that are awake only: a resting timer's deadline
// never ends a sleep.
Event PumpEvent(TimerId inputTimer, const PumpWaits& waits);
// Forgets a tick taken and not yet handed on (DropTakenTick).
void ForgetPumpedTick();
// Forgets that too, and the events being taken in: a window closed owes them nothing.
void ForgetPumpedEvents();

}  // namespace kv::platform
