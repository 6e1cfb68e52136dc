#include "platform/input.h"

#include <array>

namespace kv::platform {

namespace {

struct KeyState {
  bool down = false;
  bool pressedSincePoll = false;
};

std::array<KeyState, static_cast<std::size_t>(GameKey::Count)> keys;

KeyState& StateOf(GameKey key) { return keys[static_cast<std::size_t>(key)]; }

}  // namespace

void KeyPressed(GameKey key) {
  KeyState& state = StateOf(key);
  if (!state.down) state.pressedSincePoll = true;
  state.down = true;
}

void KeyReleased(GameKey key) { StateOf(key).down = false; }

void ReleaseAllKeys() { keys = {}; }

void ForgetPresses() {
  for (KeyState& state : keys) state.pressedSincePoll = false;
}

bool PollKey(GameKey key) {
  KeyState& state = StateOf(key);
  const bool answer = state.down || state.pressedSincePoll;
  state.pressedSincePoll = false;
  return answer;
}

}  // namespace kv::platform
