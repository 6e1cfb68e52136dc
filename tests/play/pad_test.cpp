// The pads through the window and the play layer, over the fake system's pads: their buttons as the
// game's keys beside the keyboard's, hot-plugged and pulled out, two as one, moved by the settings,
// and Start and Back as the game's commands.
#include "platform/pad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>

#include "fakes/fake_os.h"
#include "game/harness.h"
#include "platform/input.h"
#include "play/demo.h"
#include "play/pad.h"
#include "play/play.h"
#include "play/status.h"
#include "window/fgame.h"

namespace kv::test {
namespace {

using platform::Button;

class PadTest : public SaunaTest {
 protected:
  void SetUp() override {
    SaunaTest::SetUp();
    platform::StartPads();  // as the window does after the first frame
  }
  // Hands the fake system's pad event, if any, to the window, and runs what it answers.
  std::optional<fGame::Event> Send(std::optional<platform::Event> event) {
    if (!event) return std::nullopt;
    const std::optional<fGame::Event> answer = fGame::Answer(*event);
    if (answer) play::Handle(*answer);
    return answer;
  }
  std::optional<fGame::Event> Plug(int pad) { return Send(fake::PlugPad(pad)); }
  std::optional<fGame::Event> Unplug(int pad) { return Send(fake::UnplugPad(pad)); }
  std::optional<fGame::Event> Press(int pad, Button b) {
    return Send(fake::PadButton(pad, b, true));
  }
  std::optional<fGame::Event> Lift(int pad, Button b) {
    return Send(fake::PadButton(pad, b, false));
  }
  std::optional<fGame::Event> Wake(platform::Millis after) {
    fake::os.monotonic += after;
    return Send(platform::Event{platform::EventKind::Woken});
  }
  using SaunaTest::Send;
};

// The keys held together in play, each on its own button, all held at once: the whisk with the
// score (both shoulders), a throw while whisking (A with LB), the refill with O (X with the
// d-pad's down, one unit only until O is let go).
TEST_F(PadTest, TheKeysOfPlayAreHeldTogether) {
  Plug(1);
  Draws({0.5f, 0.99f});  // a rise of 3, no cooling
  Press(1, Button::LeftShoulder);
  Press(1, Button::RightShoulder);
  Press(1, Button::A);
  Tick();
  EXPECT_EQ(state.Temperature, 93) << "A throws";
  EXPECT_EQ(state.SteamCount, 1);
  EXPECT_EQ(state.WhiskShown, True) << "LB whisks";
  EXPECT_EQ(state.Points, 2) << "RB scores while LB whisks";
  Lift(1, Button::A);
  Lift(1, Button::RightShoulder);
  Tick();
  EXPECT_EQ(state.Points, 2) << "RB let go";
  EXPECT_EQ(state.SteamCount, 1) << "A let go";
  Lift(1, Button::LeftShoulder);

  state.Water = 1;
  Press(1, Button::DPadDown);
  Press(1, Button::X);
  Tick(3);
  EXPECT_EQ(state.Water, 2) << "X with the d-pad's down adds one unit only";
  Lift(1, Button::DPadDown);
  Tick(2);
  EXPECT_EQ(state.Water, 3) << "down let go, X refills again";
  Lift(1, Button::X);
}

// No button is Escape, so that no one press ends a game: not even where the settings ask.
TEST_F(PadTest, NoButtonIsEscape) {
  settings.padLayout[GameKey::Escape] = Button::Y;
  Boot();
  platform::StartPads();
  Plug(1);
  Press(1, Button::Y);
  Tick(2);
  EXPECT_FALSE(fGame::Closed());
  EXPECT_EQ(state.Playing, True);
}

// A button and a key hold the same game key: it is down while either is, and a tap of either
// between two ticks counts once, in the next tick.
TEST_F(PadTest, ButtonsAndKeysHoldTheSameKeys) {
  Plug(1);
  Hold(GameKey::Space);
  Press(1, Button::A);
  Release(GameKey::Space);
  Tick();
  EXPECT_EQ(state.SteamCount, 1) << "A still holds Space";
  Hold(GameKey::Space);
  Lift(1, Button::A);
  Tick();
  EXPECT_EQ(state.SteamCount, 2) << "the keyboard still holds it";
  Release(GameKey::Space);
  Tick();
  EXPECT_EQ(state.SteamCount, 2);

  state.Water = 1;
  Press(1, Button::X);
  Lift(1, Button::X);
  Tick(2);
  EXPECT_EQ(state.Water, 2) << "a tap of X between ticks refills once";
}

// A pad that comes in play works from the next tick; one that goes away lets go of all it held,
// and completes nothing it held down: neither the pause nor a new game.
TEST_F(PadTest, PadsComeAndGoInPlay) {
  Tick(5);
  EXPECT_FALSE(fake::PadButton(1, Button::LeftShoulder, true)) << "no pad yet";
  Plug(1);
  Press(1, Button::LeftShoulder);
  Press(1, Button::RightShoulder);
  Tick();
  EXPECT_EQ(state.Points, 2);
  Press(1, Button::Start);
  Press(1, Button::A);
  Tick();
  EXPECT_EQ(state.Points, 4);
  Unplug(1);
  EXPECT_FALSE(Paused()) << "Start went with the pad";
  Tick();
  EXPECT_EQ(state.Points, 4) << "the shoulders went with the pad";
  EXPECT_EQ(state.SteamCount, 1) << "A went with the pad";
  for (const GameKey key : pads::kGameKeys) {
    EXPECT_FALSE(platform::PollKey(key)) << static_cast<int>(key);
  }

  // The same again with Back: it went with the pad, and no new game came.
  Plug(2);
  Press(2, Button::Back);
  EXPECT_EQ(Unplug(2), std::nullopt);
  Plug(2);
  Press(2, Button::LeftShoulder);
  Press(2, Button::RightShoulder);
  Tick();
  EXPECT_EQ(state.Points, 6) << "a pad plugged again plays";
}

// Two pads are one: a button is down while either holds it, a chord may be split between them,
// and one going away leaves what the other holds.
TEST_F(PadTest, TwoPadsCountAsOne) {
  Plug(1);
  Plug(2);
  Press(1, Button::LeftShoulder);
  Press(2, Button::RightShoulder);
  Tick();
  EXPECT_EQ(state.Points, 2) << "the whisk on one, the score on the other";
  Press(2, Button::LeftShoulder);
  Lift(1, Button::LeftShoulder);
  Tick();
  EXPECT_EQ(state.Points, 4) << "the second pad still whisks";
  Press(1, Button::LeftShoulder);
  Unplug(2);
  Tick();
  EXPECT_EQ(state.WhiskShown, True);
  EXPECT_EQ(state.Points, 4) << "the score went with the second pad";
  Lift(1, Button::LeftShoulder);

  // Start on one and Back on the other are the two together.
  Plug(2);
  Press(1, Button::Start);
  Press(2, Button::Back);
  Lift(1, Button::Start);
  EXPECT_EQ(Lift(2, Button::Back), std::nullopt);
  EXPECT_FALSE(Paused());
}

// Start and Back, each on its release unless the other went down meanwhile; both held for a
// second end the game; the focus gone, no press counts until it is back.
TEST_F(PadTest, StartAndBackCommandTheWindow) {
  struct Case {
    const char* steps;  // S+ S- B+ B- a press or release; W999 a wake-up that many ms later;
                        // F- F+ the focus lost and back
    bool paused;
    bool newGame;  // the last step answered a new game
    bool closed;
  };
  const Case cases[] = {
      {"S+ S-", true, false, false},
      {"S+ S- S+ S-", false, false, false},
      {"B+ B-", false, true, false},
      {"S+ B+ B- S-", false, false, false},
      {"B+ S+ B- S-", false, false, false},
      {"S+ B+ W999", false, false, false},
      {"S+ B+ W999 W1", false, false, true},
      {"S+ B+ W500 B- B+ W999", false, false, false},  // the second begins anew
      {"S+ B+ S- W1000", false, false, false},
      {"S+ F- S-", false, false, false},
      {"F- S+ S-", false, false, false},
      {"F- F+ S+ S-", true, false, false},
      {"F- S+ F+ S- S+ S-", true, false, false},  // held through the focus, it counts from its next
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    Boot();
    platform::StartPads();
    Plug(1);
    std::optional<fGame::Event> last;
    std::istringstream steps(c.steps);
    for (std::string step; steps >> step;) {
      const Button button = step[0] == 'S' ? Button::Start : Button::Back;
      if (step[0] == 'W') {
        last = Wake(std::stoi(step.substr(1)));
      } else if (step == "F-") {
        Send(EventKind::FocusLost);
      } else if (step == "F+") {
        Send(EventKind::FocusGained);
      } else {
        last = step[1] == '+' ? Press(1, button) : Lift(1, button);
      }
    }
    EXPECT_EQ(Paused(), c.paused);
    EXPECT_EQ(last == fGame::Event::NewGame, c.newGame);
    EXPECT_EQ(fGame::Closed(), c.closed);
  }
}

// Both held, the window asks to be woken a second later, and lets go of that when either is let
// go: a resting game does not wait for a pad to tell it the time.
TEST_F(PadTest, BackAndStartAskForAWakeUp) {
  Plug(1);
  fake::os.monotonic = 5000;
  Press(1, Button::Back);
  EXPECT_EQ(fake::os.wakeAt, std::nullopt);
  Press(1, Button::Start);
  EXPECT_EQ(fake::os.wakeAt, 6000);
  Lift(1, Button::Back);
  EXPECT_EQ(fake::os.wakeAt, std::nullopt);
}

// The settings move a game key to another button: the old one no longer holds it.
TEST_F(PadTest, TheSettingsMoveAKey) {
  settings.padLayout[GameKey::Space] = Button::B;
  settings.padLayout[GameKey::A] = Button::RightShoulder;
  settings.padLayout[GameKey::S] = Button::LeftShoulder;
  Boot();
  platform::StartPads();
  Plug(1);
  Press(1, Button::A);
  Tick();
  EXPECT_EQ(state.SteamCount, 0) << "A throws no more";
  Lift(1, Button::A);
  Press(1, Button::B);
  Tick();
  EXPECT_EQ(state.SteamCount, 1) << "B throws";
  Lift(1, Button::B);
  Press(1, Button::RightShoulder);
  Tick();
  EXPECT_EQ(state.Points, 0) << "RB whisks, and scores nothing alone";
  EXPECT_EQ(state.WhiskShown, True);
  Press(1, Button::LeftShoulder);
  Tick();
  EXPECT_EQ(state.Points, 2) << "LB scores";
}

// The pause panel lists the buttons while a pad is connected, and goes back to the keys alone
// when it goes.
TEST_F(PadTest, ThePausePanelListsTheButtonsWhileAPadIsIn) {
  Tick();
  Send(EventKind::Pause);
  const int keysOnly = fake::os.panel.width;
  ASSERT_GT(keysOnly, 0);
  Plug(1);
  EXPECT_GT(fake::os.panel.width, keysOnly);
  Unplug(1);
  EXPECT_EQ(fake::os.panel.width, keysOnly);
}

// Start and Back answer as P and F2 from the same table: after a loss Start holds nothing and Back
// starts the next game; in a replay Start holds the replay and Back, as F2, does nothing.
TEST_F(PadTest, StartAndBackAnswerAsPAndF2) {
  Plug(1);
  Tick(3);
  state.Temperature = 50;
  Tick();
  ASSERT_EQ(play::Now(), play::State::Lost);
  const std::string lostTitle = fake::os.title;
  Press(1, Button::Start);
  EXPECT_EQ(Lift(1, Button::Start), std::nullopt);
  EXPECT_EQ(play::Now(), play::State::Lost) << "Start after a loss";
  EXPECT_EQ(fake::os.title, lostTitle);
  Press(1, Button::Back);
  EXPECT_EQ(Lift(1, Button::Back), fGame::Event::NewGame);
  EXPECT_EQ(play::Now(), play::State::Playing);

  demo::Demo demo;
  for (int i = 0; i < 300; ++i) demo.events.push_back({demo::DemoKind::MainTick, 0, 1.0f});
  demo.ticks = demo.events.size();
  demo::Replay(std::move(demo), demo::Mode::Play);
  Boot();
  platform::StartPads();
  Plug(1);
  Tick(5);
  Press(1, Button::Start);
  Lift(1, Button::Start);
  EXPECT_EQ(play::Now(), play::State::ReplayPaused) << "Start in a replay";
  Press(1, Button::Start);
  Lift(1, Button::Start);
  EXPECT_EQ(play::Now(), play::State::Replaying);
  Press(1, Button::Back);
  EXPECT_EQ(Lift(1, Button::Back), std::nullopt) << "Back in a replay";
  EXPECT_EQ(play::Now(), play::State::Replaying);
  demo::Replay(demo::Demo{}, demo::Mode::Live);
}

// Started paused with a pad in, the start panel names the buttons beside the keys and offers
// Start as well as P; Start starts the game.
TEST_F(PadTest, TheStartPanelOffersStartWithAPad) {
  settings.paused = true;
  Boot();
  platform::StartPads();
  Tick();
  const auto texts = [] {
    std::vector<std::string> out;
    for (const fGame::PanelLine& line : play::PanelOf(play::StatusNow()))
      out.push_back(line.text + "|" + line.button);
    return out;
  };
  const auto has = [&](const std::string& text) {
    const std::vector<std::string> lines = texts();
    return std::find(lines.begin(), lines.end(), text) != lines.end();
  };
  EXPECT_TRUE(has("P: aloita|"));
  Plug(1);
  EXPECT_TRUE(has("P tai Start: aloita|"));
  EXPECT_TRUE(has("V\u00e4lily\u00f6nti|A"));
  EXPECT_FALSE(has("P: aloita|"));
  Press(1, Button::Start);
  Lift(1, Button::Start);
  EXPECT_EQ(play::Now(), play::State::Playing);
  EXPECT_TRUE(play::PanelOf(play::StatusNow()).empty());
}

// While a pad is in, the pause panel names each key's button as the layout has it, Back beside
// F2, Back and Start held beside Ctrl+Q, and Start beside P at its foot; with none, no buttons.
TEST_F(PadTest, ThePausePanelNamesEachKeysButton) {
  settings.padLayout[GameKey::Space] = Button::B;
  Boot();
  platform::StartPads();
  Tick();
  Send(EventKind::Pause);
  const auto buttonOf = [](const std::string& key) {
    const std::vector<fGame::PanelLine> lines = play::PanelOf(play::StatusNow());
    const auto line = std::find_if(lines.begin(), lines.end(),
                                   [&](const fGame::PanelLine& l) { return l.text == key; });
    return line == lines.end() ? std::string("(no line)") : line->button;
  };
  EXPECT_EQ(buttonOf("V\u00e4lily\u00f6nti"), "");
  EXPECT_EQ(buttonOf("P: jatka"), "");
  Plug(1);
  const struct {
    const char* key;
    const char* button;
  } cases[] = {
      {"V\u00e4lily\u00f6nti", "B"},
      {"I", "X"},
      {"O", "D-pad \u2193"},
      {"A", "LB"},
      {"S", "RB"},
      {"Esc", ""},
      {"F2", "Back"},
      {"F11", ""},
      {"Ctrl+Q", "Back+Start 1 s"},
      {"P tai Start: jatka", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(buttonOf(c.key), c.button) << c.key;
}

}  // namespace
}  // namespace kv::test
