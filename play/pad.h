// The pads as the player's hands: which button holds which of the game's keys, and Start and Back
// as the commands of the game's life. Buttons feed the same key state as the keyboard
// (platform/input.h): a key is down while the keyboard or a button holds it, and two pads count as
// one.
#pragma once

#include <optional>

#include "platform/input.h"
#include "platform/pad.h"
#include "platform/timer.h"
#include "platform/video.h"
#include "play/pad_layout.h"

namespace kv::pads {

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
