/*
 * Turns the pads' button events into key presses and releases, and Start and Back into commands.
 * Answer records what each pad holds, and when the pads taken together change, Changed moves the
 * keys and follows the Start and Back pair. A pad going away or the focus going reaches Changed
 * too, marked as let go, so keys come up without a command. AnswerPad hands a completed command to
 * Obey.
 */
#include "play/pad.h"

#include <algorithm>
#include <bitset>
#include <vector>

#include "platform/system.h"
#include "play/life.h"
#include "play/play.h"

namespace kv::pads {

using platform::Button;
using platform::Key;

namespace {

constexpr std::size_t kButtons = static_cast<std::size_t>(Button::Count);

struct Pad {
  int id;
  std::bitset<kButtons> down;
};

Layout layout;
std::vector<Pad> pads;
bool focused = true;
// Start and Back: each one's release does nothing once the other went down while it was held, or
// once it was let go by a pad going away or the focus going.
bool startSpoiled = false;
bool backSpoiled = false;
std::optional<platform::Millis> bothSince;  // both held from then

bool Down(Button button) {
  return std::any_of(pads.begin(), pads.end(), [button](const Pad& pad) {
    return pad.down[static_cast<std::size_t>(button)];
  });
}

// After the quit has fired bothSince is already empty, so the releases that follow cancel no
// wake-up.
void StopChord() {
  if (bothSince) platform::WakeAt(std::nullopt);
  bothSince.reset();
}

// The pads' button went down or up, as one pad: the keys it holds follow, and Start and Back act.
std::optional<Command> Changed(Button button, bool down, bool letGo, platform::Millis now) {
  for (std::size_t k = 0; k < kKeys; ++k) {
    // An empty slot equals no button, so its key is passed over; a button in several slots moves
    // all their keys.
    if (layout.keys[k] != button) continue;
    if (down) {
      platform::KeyPressed(kGameKeys[k], platform::KeySource::Pad);
    } else {
      platform::KeyReleased(kGameKeys[k], platform::KeySource::Pad);
    }
  }
  if (button != Button::Start && button != Button::Back) return std::nullopt;
  const bool start = button == Button::Start;
  bool& spoiled = start ? startSpoiled : backSpoiled;
  if (down) {
    // A fresh press clears its own mark, but one that finds the other held marks both: Start down,
    // Back down, Back up, Start up gives no command. Back pressed again with Start still down
    // times a new hold.
    spoiled = false;
    if (Down(start ? Button::Back : Button::Start)) {
      startSpoiled = backSpoiled = true;
      bothSince = now;
      platform::WakeAt(now + kQuitHold);
    }
    return std::nullopt;
  }
  // Ahead of the test below, so that a pad or the focus going ends the timed hold too.
  StopChord();
  if (spoiled || letGo) return std::nullopt;
  return start ? Command::Pause : Command::NewGame;
}

// Lets go of the buttons of the pads that pass `gone`, completing no command.
template <typename Gone>
void LetGo(Gone gone, platform::Millis now) {
  std::bitset<kButtons> held;
  for (const Pad& pad : pads) {
    if (gone(pad)) held |= pad.down;
  }
  // Erased before Down is asked, so that a button held on a remaining pad keeps its keys down.
  pads.erase(std::remove_if(pads.begin(), pads.end(), gone), pads.end());
  for (std::size_t b = 0; b < kButtons; ++b) {
    if (held[b] && !Down(static_cast<Button>(b))) Changed(static_cast<Button>(b), false, true, now);
  }
}

}  // namespace

void Reset(const Layout& wanted) {
  layout = wanted;
  // Cleared whatever the caller's layout holds, so that Changed never presses Escape.
  layout[Key::Escape].reset();
  pads.clear();
  focused = true;
  startSpoiled = backSpoiled = false;
  StopChord();
}

std::optional<Command> Answer(const platform::Event& event, platform::Millis now) {
  using platform::EventKind;
  const auto pad =
      std::find_if(pads.begin(), pads.end(), [&](const Pad& p) { return p.id == event.pad; });
  switch (event.kind) {
    case EventKind::PadAdded:
      if (pad == pads.end()) pads.push_back(Pad{event.pad, {}});
      return std::nullopt;
    case EventKind::PadRemoved:
      LetGo([&](const Pad& p) { return p.id == event.pad; }, now);
      return std::nullopt;
    case EventKind::PadButton: {
      if (pad == pads.end() || event.button == Button::Count) return std::nullopt;
      const auto b = static_cast<std::size_t>(event.button);
      // A press without the focus is not recorded, so its later release changes nothing either.
      if (pad->down[b] == event.on || (event.on && !focused)) return std::nullopt;
      const bool was = Down(event.button);
      pad->down[b] = event.on;
      if (Down(event.button) == was) return std::nullopt;  // another pad holds it too
      return Changed(event.button, event.on, false, now);
    }
    case EventKind::Woken:
      // With Start down at 5000 and Back at 5400, the wake is set for 6400, when 1000 has passed
      // and the quit comes.
      if (bothSince && now - *bothSince >= kQuitHold && Down(Button::Start) && Down(Button::Back)) {
        bothSince.reset();
        return Command::Quit;
      }
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

void FocusLost() {
  focused = false;
  for (Pad& pad : pads) {
    const std::bitset<kButtons> held = pad.down;
    pad.down.reset();
    for (std::size_t b = 0; b < kButtons; ++b) {
      // A button held on two pads is released once, when the last of them is emptied. The time 0
      // goes unread, as only a press uses it.
      if (held[b] && !Down(static_cast<Button>(b))) Changed(static_cast<Button>(b), false, true, 0);
    }
  }
}

void FocusGained() { focused = true; }

bool Connected() { return !pads.empty(); }

const Layout& CurrentLayout() { return layout; }

const char* ShownName(Button button) {
  switch (button) {
    case Button::A:
      return "A";
    case Button::B:
      return "B";
    case Button::X:
      return "X";
    case Button::Y:
      return "Y";
    case Button::Back:
      return "Back";
    case Button::Guide:
      return "Guide";
    case Button::Start:
      return "Start";
    case Button::LeftStick:
      return "LS";
    case Button::RightStick:
      return "RS";
    case Button::LeftShoulder:
      return "LB";
    case Button::RightShoulder:
      return "RB";
    case Button::DPadUp:
      return "D-pad \u2191";
    case Button::DPadDown:
      return "D-pad \u2193";
    case Button::DPadLeft:
      return "D-pad \u2190";
    case Button::DPadRight:
      return "D-pad \u2192";
    case Button::Count:
      break;
  }
  return "";
}

}  // namespace kv::pads

namespace kv::play {

// An event that completes no command still updates the keys and the list of pads in Answer, so
// Show has to come after it.
std::optional<fGame::Event> AnswerPad(const platform::Event& event) {
  const std::optional<pads::Command> command = pads::Answer(event, platform::MonotonicMillis());
  if (Now() != State::Closed) Show();  // a pad that came or went, on the pause panel
  if (!command) return std::nullopt;
  platform::DropTakenTick();  // as a key's command: one struck before a tick comes first
  return Obey(*command == pads::Command::Pause     ? Command::Pause
              : *command == pads::Command::NewGame ? Command::NewGame
                                                   : Command::Quit);
}

}  // namespace kv::play
