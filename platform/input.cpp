#include "platform/input.h"

#include <array>

namespace kv::platform {

namespace {

struct KeyState {
  bool down = false;
  bool pressedSincePoll = false;
};

std::array<KeyState, static_cast<std::size_t>(Key::Z) + 1> keys;

KeyState& StateOf(Key key) { return keys[static_cast<std::size_t>(key)]; }

}  // namespace

void KeyPressed(Key key) {
  KeyState& state = StateOf(key);
  if (!state.down) state.pressedSincePoll = true;
  state.down = true;
}

void KeyReleased(Key key) { StateOf(key).down = false; }

void ReleaseAllKeys() { keys = {}; }

void ForgetPresses() {
  for (KeyState& state : keys) state.pressedSincePoll = false;
}

bool PollKey(Key key) {
  KeyState& state = StateOf(key);
  const bool answer = state.down || state.pressedSincePoll;
  state.pressedSincePoll = false;
  return answer;
}

}  // namespace kv::platform
