// The fake system's side of the real pump's loop: a clock that the waits move on.
#include <algorithm>
#include <utility>

#include "fakes/fake_os.h"

namespace kv::fake {

namespace {

bool closing = false;  // the scripted time is over: the next events taken in are a close

std::optional<platform::Event> TakeIn() {
  if (!std::exchange(closing, false)) return std::nullopt;
  return platform::Event{platform::EventKind::Close};
}

void WakeAt(platform::Millis wake) {
  os.monotonic = std::max(os.monotonic, wake);
  if (wake >= os.pumpUntil) {
    closing = true;
    return;
  }
  ++os.pumpWakes;
}

bool WaitForDisplay(std::optional<platform::Millis> wake) {
  if (!wake) {
    os.pumpWaitedForever = true;
    closing = true;
    return true;
  }
  WakeAt(*wake);
  return closing;
}

}  // namespace

const platform::PumpWaits& PumpWaits() {
  static constexpr platform::PumpWaits kWaits{TakeIn, WakeAt, WaitForDisplay};
  closing = false;
  return kWaits;
}

}  // namespace kv::fake
