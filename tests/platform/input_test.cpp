#include "platform/input.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <sstream>
#include <string>

namespace kv::platform {
namespace {

// An event script, one step a word: a key (E Escape, _ Space, A, I, O, S) followed by + for a
// press, - for a release (each from the keyboard, or with a p after it from the pads), ?1 or ?0
// for a poll and its answer; * releases all keys (the focus is lost), ~ forgets the presses.
struct Script {
  const char* name;
  const char* steps;
};

void PrintTo(const Script& script, std::ostream* os) { *os << '"' << script.steps << '"'; }

const Script kScripts[] = {
    {"an untouched key is up", "_?0 _?0"},
    {"a held key is down on every poll", "A+ A?1 A?1 A?1 A?1 A?1 A- A?0"},
    // The game polls a key twice in a row; a tap between frames counts for the first poll only.
    {"a tap between polls counts once", "_+ _- _?1 _?0 _?0"},
    {"two taps between polls are one report", "O+ O- O+ O- O?1 O?0"},
    {"a press released after a poll is not reported again", "S+ S?1 S- S?0"},
    // Auto-repeat sends more presses while the key stays down; they are not new presses.
    {"a repeat while down is not a new press", "I+ I?1 I+ I+ I- I?0"},
    {"a press after a release is a new press", "I+ I?1 I- I+ I- I?1 I?0"},
    // Held, tapped and not yet polled, held and reported: all up after; a key held through the
    // focus change counts as up, so its next press is a fresh one.
    {"releasing all keys clears held keys and pending presses",
     "E+ _+ _- A+ A?1 * E?0 _?0 A?0 A+ A- A?1"},
    // A tap not yet polled goes; a held key stays down until its release.
    {"forgetting presses keeps held keys down", "_+ _- I+ ~ _?0 I?1 I?1 I- I?0"},
    // Polling one key does not consume another's press; releasing an up key changes nothing.
    {"keys are independent", "A+ S+ S- E?0 _?0 I?0 O?0 S?1 S?0 A?1 S- A?1"},
    // The keyboard and the pads hold the same keys: down while either holds it.
    {"a key is down until both its sources let go", "A+ A+p A- A?1 A?1 A+ A-p A?1 A- A?0"},
    {"a press from a second source is no new press", "S+ S?1 S+p S-p S- S?0"},
    {"a tap on a pad between polls counts once", "I+p I-p I?1 I?0"},
    {"a tap from either source after the other let go counts", "_+ _?1 _- _+p _-p _?1 _?0"},
    {"a lost focus releases the keys of the pads too", "O+p A+ * O?0 A?0 O-p O?0"},
};

Key KeyNamed(char name) {
  switch (name) {
    case 'E':
      return Key::Escape;
    case '_':
      return Key::Space;
    case 'A':
      return Key::A;
    case 'I':
      return Key::I;
    case 'O':
      return Key::O;
    case 'S':
      return Key::S;
  }
  ADD_FAILURE() << "no key " << name;
  return Key::Other;
}

class InputTest : public testing::TestWithParam<Script> {
 protected:
  // The key table is shared by the whole program; every script starts with nothing held.
  void SetUp() override { ReleaseAllKeys(); }
  void TearDown() override { ReleaseAllKeys(); }
};

TEST_P(InputTest, AnswersAsTheScriptSays) {
  std::istringstream steps(GetParam().steps);
  std::string step;
  for (int at = 1; steps >> step; ++at) {
    SCOPED_TRACE("step " + std::to_string(at) + " \"" + step + "\"");
    if (step == "*") {
      ReleaseAllKeys();
    } else if (step == "~") {
      ForgetPresses();
    } else if ((step.size() == 2 || (step.size() == 3 && step[2] == 'p')) &&
               (step[1] == '+' || step[1] == '-')) {
      const KeySource source = step.size() == 3 ? KeySource::Pad : KeySource::Keyboard;
      if (step[1] == '+') {
        KeyPressed(KeyNamed(step[0]), source);
      } else {
        KeyReleased(KeyNamed(step[0]), source);
      }
    } else if (step.size() == 3 && step[1] == '?') {
      ASSERT_EQ(PollKey(KeyNamed(step[0])), step[2] == '1');
    } else {
      FAIL() << "a step the scripts do not have";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Scripts, InputTest, testing::ValuesIn(kScripts),
                         [](const testing::TestParamInfo<Script>& info) {
                           std::string name;
                           bool upper = true;
                           for (const char* c = info.param.name; *c; ++c) {
                             if (*c == ' ') {
                               upper = true;
                               continue;
                             }
                             name += upper ? static_cast<char>(std::toupper(*c)) : *c;
                             upper = false;
                           }
                           return name;
                         });

}  // namespace
}  // namespace kv::platform
