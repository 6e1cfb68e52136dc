// The pads as the player's hands: which button holds which of the game's keys, and Start and Back
// as the window's commands. Buttons feed the same key state as the keyboard (platform/input.h):
// a key is down while the keyboard or a button holds it, and two pads count as one.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "platform/input.h"
#include "platform/pad.h"
#include "platform/timer.h"
#include "platform/video.h"

namespace kv::pads {

constexpr std::size_t kKeys = static_cast<std::size_t>(platform::GameKey::Count);

// The button of each game key, by platform::GameKey; none for Escape, so that no one press ends
// a game.
struct Layout {
  std::array<std::optional<platform::Button>, kKeys> keys;

  std::optional<platform::Button>& operator[](platform::GameKey key) {
    return keys[static_cast<std::size_t>(key)];
  }
  const std::optional<platform::Button>& operator[](platform::GameKey key) const {
    return keys[static_cast<std::size_t>(key)];
  }
};

// The whisk and the score on the shoulders, held by the forefingers, so that the right thumb stays
// free to throw on A; the refill on X beside it, and O on the d-pad's down, under the left thumb.
Layout DefaultLayout();

// No pad, nothing held, the buttons as the layout says.
void Reset(const Layout& layout);

// Start: the pause and back; Back: a new game; each on its release, unless the other went down
// meanwhile. Both held for a second: the end, as Ctrl+Q.
enum class Command { Pause, NewGame, Quit };
constexpr platform::Millis kQuitHold = 1000;

// A pad's event (PadAdded, PadRemoved, PadButton, Woken) at the monotonic time now: the keys its
// buttons hold go to the key state, and the command it completes comes back. A pad that goes
// away lets go of all its buttons, and completes no command.
std::optional<Command> Answer(const platform::Event& event, platform::Millis now);

// The window lost the focus: no button holds a key, and none counts until it is pressed again
// with the focus back. The keys the keyboard holds are the pump's to let go.
void FocusLost();
void FocusGained();

// Whether a pad is connected, for the pause panel to list its buttons.
bool Connected();
const Layout& CurrentLayout();

// A button as the panels show it: "A", "LB", "Start", "D-pad \u2193" ...
const char* ShownName(platform::Button button);

}  // namespace kv::pads
