/*
 * Records in one shared array which sources hold each key and whether a press began since its last
 * poll; events write it, polls read it.
 */
#include "platform/input.h"

#include <array>

namespace kv::platform {

namespace {

struct KeyState {
  std::array<bool, 2> heldBy{};  // by KeySource
  bool pressedSincePoll = false;

  bool Down() const { return heldBy[0] || heldBy[1]; }
};

// Indexed by the key's own value, so no key may have a value above Key::Z.
std::array<KeyState, static_cast<std::size_t>(Key::Z) + 1> keys;

KeyState& StateOf(Key key) { return keys[static_cast<std::size_t>(key)]; }

}  // namespace

void KeyPressed(Key key, KeySource source) {
  KeyState& state = StateOf(key);
  // Tested before heldBy changes, or no press would ever count as new.
  if (!state.Down()) state.pressedSincePoll = true;
  state.heldBy[static_cast<std::size_t>(source)] = true;
}

void KeyReleased(Key key, KeySource source) {
  StateOf(key).heldBy[static_cast<std::size_t>(source)] = false;
}

void ReleaseAllKeys() { keys = {}; }

void ForgetPresses() {
  for (KeyState& state : keys) state.pressedSincePoll = false;
}

bool PollKey(Key key) {
  KeyState& state = StateOf(key);
  const bool answer = state.Down() || state.pressedSincePoll;
  state.pressedSincePoll = false;
  return answer;
}

}  // namespace kv::platform
