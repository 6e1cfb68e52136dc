// The window's own answers to the platform's events: which keys command it, and the window
// manager's full screen, over the scripted system.
#include "window/fgame.h"

#include <gtest/gtest.h>

#include <optional>

#include "fakes/fake_os.h"
#include "platform/keys.h"
#include "platform/video.h"

namespace kv::fGame {
namespace {

using platform::EventKind;
using platform::Key;
using platform::KeyStroke;

// Sends made-up platform events straight to Answer, then checks the returned event against the
// window's state and what the scripted system recorded. NextEvent is not called, so nothing here
// waits for input. The state is global and SetUp rebuilds it; keys struck without a SetUp between
// them add up, which the later tests use to check that a second key undoes the first.
class FGameTest : public testing::Test {
 protected:
  // Create reads the title and timer speed that Configure stored, so Configure has to run before
  // it.
  void SetUp() override {
    fake::Reset();
    Configure(Settings{});
    Create();
  }
  static std::optional<Event> Strike(const KeyStroke& stroke) {
    return Answer(platform::Event{EventKind::KeyDown, -1, stroke});
  }
};

TEST_F(FGameTest, TheCommandKeys) {
  enum class Does { Nothing, NewGame, Pause, FullScreen, Mute, Quit };
  struct Case {
    const char* name;
    KeyStroke stroke;  // key, shift, ctrl, alt
    Does does;
  };
  const Case cases[] = {
      {"F2", {Key::F2}, Does::NewGame},
      {"Ctrl+F2", {Key::F2, false, true, false}, Does::NewGame},
      {"P", {Key::P}, Does::Pause},
      {"Shift+P", {Key::P, true, false, false}, Does::Pause},
      {"Ctrl+P", {Key::P, false, true, false}, Does::Nothing},
      {"Alt+P", {Key::P, false, false, true}, Does::Nothing},
      {"Pause", {Key::Pause}, Does::Pause},
      {"F11", {Key::F11}, Does::FullScreen},
      {"Alt+Enter", {Key::Return, false, false, true}, Does::FullScreen},
      {"Alt+keypad Enter", {Key::KeypadEnter, false, false, true}, Does::FullScreen},
      {"Enter", {Key::Return}, Does::Nothing},
      {"keypad Enter", {Key::KeypadEnter}, Does::Nothing},
      {"Ctrl+Enter", {Key::Return, false, true, false}, Does::Nothing},
      {"Ctrl+Q", {Key::Q, false, true, false}, Does::Quit},
      {"Ctrl+Alt+Q", {Key::Q, false, true, true}, Does::Quit},
      {"Q", {Key::Q}, Does::Nothing},
      {"Alt+Q", {Key::Q, false, false, true}, Does::Nothing},
      {"Shift+Q", {Key::Q, true, false, false}, Does::Nothing},
      {"M", {Key::M}, Does::Mute},
      {"Shift+M", {Key::M, true, false, false}, Does::Mute},
      {"Ctrl+M", {Key::M, false, true, false}, Does::Nothing},
      {"Alt+M", {Key::M, false, false, true}, Does::Nothing},
      // The game's own keys, and others: the window leaves them alone.
      {"Escape", {Key::Escape}, Does::Nothing},
      {"Space", {Key::Space}, Does::Nothing},
      {"Ctrl+Space", {Key::Space, false, true, false}, Does::Nothing},
      {"Ctrl+S", {Key::S, false, true, false}, Does::Nothing},
      {"F12", {Key::F12}, Does::Nothing},
      {"another key", {Key::Other}, Does::Nothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Pause and full screen flip with the next matching key, so each row starts afresh. Without
    // this, Shift+P would end the pause that the row for P began.
    SetUp();
    const std::optional<Event> answer = Strike(c.stroke);
    // Both sides are truth values, so a row also checks the effects it must not have. An empty
    // optional compares unequal to an event, so no test for a value is needed first.
    EXPECT_EQ(answer == Event::NewGame, c.does == Does::NewGame);
    EXPECT_EQ(Paused(), c.does == Does::Pause);
    EXPECT_EQ(fake::os.fullScreen, c.does == Does::FullScreen);
    EXPECT_EQ(Closed(), c.does == Does::Quit);
    EXPECT_EQ(answer == Event::Closed, c.does == Does::Quit);
    EXPECT_EQ(Muted(), c.does == Does::Mute);
    // F11 and M hand the player's new choice on, to be kept.
    EXPECT_EQ(answer == Event::SettingChanged, c.does == Does::FullScreen || c.does == Does::Mute);
    // The comparisons above rule out three events; this rules out the rest too, such as Load or a
    // tick. A pause changes state but gives the program nothing to run.
    if (c.does == Does::Nothing || c.does == Does::Pause) {
      EXPECT_EQ(answer, std::nullopt);
    }
  }
}

TEST_F(FGameTest, ThePauseAndTheFullScreenKeysGoBackAgain) {
  Strike({Key::P});
  // Another key than the one that paused: both work on the same state.
  Strike({Key::Pause});
  EXPECT_FALSE(Paused());
  Strike({Key::F11});
  Strike({Key::Return, false, false, true});
  EXPECT_FALSE(fake::os.fullScreen);
}

TEST_F(FGameTest, TheWindowFollowsTheWindowManagersFullScreen) {
  auto manager = [](bool on) {
    return Answer(platform::Event{EventKind::ManagerFullScreen, -1, {}, on});
  };
  // The answer is empty, where F11 gives SettingChanged: a switch made by the window manager is
  // not handed on as the player's choice.
  EXPECT_EQ(manager(true), std::nullopt);
  EXPECT_TRUE(fake::os.fullScreen);
  EXPECT_EQ(manager(true), std::nullopt);
  EXPECT_TRUE(fake::os.fullScreen) << "already in full screen: no toggle";
  EXPECT_EQ(manager(false), std::nullopt);
  EXPECT_FALSE(fake::os.fullScreen);
  EXPECT_FALSE(Paused());
  EXPECT_FALSE(Closed());
}

TEST_F(FGameTest, TheFailureReportGoesByTheGamesNames) {
  // No event is sent: Configure, called in SetUp, has already passed the names on.
  EXPECT_EQ(fake::os.programName, "kiuvola2004");
  EXPECT_EQ(fake::os.reportTitle, "Kiuvola 2004");
}

}  // namespace
}  // namespace kv::fGame
