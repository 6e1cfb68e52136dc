// A game's life through the play layer: which keys command it, what each command does in each
// state, what the title and the panels say, and a run begun again in the same process.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fakes/fake_os.h"
#include "game/harness.h"
#include "platform/keys.h"
#include "play/demo.h"
#include "play/play.h"
#include "play/scores.h"
#include "play/status.h"
#include "support/fixtures.h"
#include "window/fgame.h"

namespace kv::test {
namespace {

using platform::Key;
using platform::KeyStroke;
using play::State;

const std::string kTitle = "Kiuvola 2004";
const std::string kPausedTitle = "Kiuvola 2004 \u2013 tauko (P)";

std::optional<fGame::Event> Strike(const KeyStroke& stroke) {
  return fGame::Answer(platform::Event{platform::EventKind::KeyDown, -1, stroke});
}

// The lines' texts, one string each ("key: meaning" for a key).
std::vector<std::string> Texts(const std::vector<fGame::PanelLine>& lines) {
  std::vector<std::string> out;
  for (const fGame::PanelLine& line : lines)
    out.push_back(line.meaning.empty() ? line.text : line.text + ": " + line.meaning);
  return out;
}

bool Has(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

using LifeTest = SaunaTest;

const std::string kLost = "Kiuvola 2004 \u2013 peli p\u00e4\u00e4ttyi: ";
const std::string kBest = "Paras t\u00e4ll\u00e4 nopeudella: ";

// The score table as another game left it: each game's points at its speed.
void WriteTable(const std::string& folder, std::initializer_list<std::pair<int, int>> games) {
  std::vector<scores::Game> table;
  for (const auto& [points, speed] : games) {
    table.push_back(scores::Game{.points = points,
                                 .level = 1,
                                 .ticks = 100,
                                 .speed = speed,
                                 .ended = "2026-12-01T10:00:00Z",
                                 .demo = "-"});
  }
  std::filesystem::create_directories(folder + "/data/kiuvola2004");
  WriteFile(folder + "/data/kiuvola2004/scores.tsv", scores::FormatTable(table));
}

TEST_F(LifeTest, TheCommandKeys) {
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
      // The game's own keys, and others: the play layer leaves them to the rules.
      {"Escape", {Key::Escape}, Does::Nothing},
      {"Space", {Key::Space}, Does::Nothing},
      {"Ctrl+Space", {Key::Space, false, true, false}, Does::Nothing},
      {"Ctrl+S", {Key::S, false, true, false}, Does::Nothing},
      {"F12", {Key::F12}, Does::Nothing},
      {"another key", {Key::Other}, Does::Nothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Boot();
    const std::optional<fGame::Event> answer = Strike(c.stroke);
    EXPECT_EQ(answer == fGame::Event::NewGame, c.does == Does::NewGame);
    EXPECT_EQ(Paused(), c.does == Does::Pause);
    EXPECT_EQ(fake::os.fullScreen, c.does == Does::FullScreen);
    EXPECT_EQ(fGame::Closed(), c.does == Does::Quit);
    EXPECT_EQ(answer == fGame::Event::Closed, c.does == Does::Quit);
    EXPECT_EQ(play::Chosen().mute, c.does == Does::Mute);
    if (c.does != Does::NewGame && c.does != Does::Quit) {
      EXPECT_EQ(answer, std::nullopt);
    }
  }
}

TEST_F(LifeTest, ThePauseAndTheFullScreenKeysGoBackAgain) {
  Strike({Key::P});
  Strike({Key::Pause});
  EXPECT_FALSE(Paused());
  Strike({Key::F11});
  Strike({Key::Return, false, false, true});
  EXPECT_FALSE(fake::os.fullScreen);
}

TEST_F(LifeTest, TheWindowFollowsTheWindowManagersFullScreen) {
  auto manager = [](bool on) {
    return fGame::Answer(platform::Event{platform::EventKind::ManagerFullScreen, -1, {}, on});
  };
  EXPECT_EQ(manager(true), std::nullopt);
  EXPECT_TRUE(fake::os.fullScreen);
  EXPECT_EQ(manager(true), std::nullopt);
  EXPECT_TRUE(fake::os.fullScreen) << "already in full screen: no toggle";
  EXPECT_EQ(manager(false), std::nullopt);
  EXPECT_FALSE(fake::os.fullScreen);
  EXPECT_FALSE(Paused());
  EXPECT_FALSE(fGame::Closed());
}

TEST_F(LifeTest, TheFailureReportGoesByTheGamesNames) {
  EXPECT_EQ(fake::os.programName, "kiuvola2004");
  EXPECT_EQ(fake::os.reportTitle, "Kiuvola 2004");
}

// After a loss only a new game goes on: P holds nothing, and neither the title nor the panel in
// full screen changes; F2 plays again.
TEST_F(LifeTest, PAfterALossDoesNothing) {
  Tick(3);
  state.Temperature = 50;
  Tick();
  ASSERT_EQ(play::Now(), State::Lost);
  Send(EventKind::ToggleFullScreen);
  const std::string title = fake::os.title;
  const platform::Image panel = fake::os.panel;
  ASSERT_FALSE(panel.Empty());
  const int panels = fake::os.panelsShown;
  for (Key key : {Key::P, Key::Pause}) {
    EXPECT_EQ(Strike({key}), std::nullopt);
    EXPECT_EQ(play::Now(), State::Lost);
    EXPECT_FALSE(platform::TimerClockPaused());
    EXPECT_EQ(fake::os.title, title);
    EXPECT_EQ(fake::os.panelsShown, panels) << "the loss's panel was taken away";
  }
  // The focus pauses nothing either, even where it pauses play.
  settings.pauseUnfocused = true;
  Boot();
  state.Temperature = 50;
  Tick();
  Send(EventKind::FocusLost);
  EXPECT_EQ(play::Now(), State::Lost);
  EXPECT_FALSE(platform::TimerClockPaused());
  Send(EventKind::NewGame);
  EXPECT_EQ(play::Now(), State::Playing);
}

// A replay held by P: its clock stands still, the title says so as a pause does, and its panel
// lists only the keys that work in a replay; P again goes on, and the replay is named again.
TEST_F(LifeTest, PInAReplayPausesTheReplay) {
  demo::Demo demo;
  for (int i = 0; i < 300; ++i) demo.events.push_back({demo::DemoKind::MainTick, 0, 1.0f});
  demo.ticks = demo.events.size();
  demo::Replay(std::move(demo), demo::Mode::Play);
  Boot();
  Tick(5);
  EXPECT_EQ(Strike({Key::P}), std::nullopt);
  EXPECT_EQ(play::Now(), State::ReplayPaused);
  EXPECT_EQ(fake::os.title, kPausedTitle);
  const std::size_t ticks = mainTicks.size();
  RunFor(1000);
  EXPECT_EQ(mainTicks.size(), ticks) << "the replay ran on while paused";
  const std::vector<std::string> lines = Texts(play::PanelOf(play::StatusNow()));
  EXPECT_TRUE(Has(lines, "Tauko \u2013 toisto"));
  EXPECT_TRUE(Has(lines, "Esc: lopeta toisto"));
  EXPECT_TRUE(Has(lines, "P: jatka"));
  for (const char* key : {"V\u00e4lily\u00f6nti", "I", "O", "A", "S", "F2"}) {
    for (const std::string& line : lines)
      EXPECT_NE(line.rfind(std::string(key) + ":", 0), 0u) << key << " in a replay's panel";
  }
  EXPECT_FALSE(fake::os.panel.Empty());
  EXPECT_EQ(Strike({Key::F2}), std::nullopt) << "a replay has only the demo's new games";
  Strike({Key::P});
  EXPECT_EQ(play::Now(), State::Replaying);
  EXPECT_EQ(fake::os.title, kTitle + " \u2013 toisto");
  EXPECT_TRUE(fake::os.panel.Empty());
  Tick(5);
  EXPECT_EQ(mainTicks.size(), ticks + 5);
  demo::Replay(demo::Demo{}, demo::Mode::Live);
}

// The loss's panel names its cause, and each figure by its label: the level and its target, the
// level's points (as the readout beside it shows them), the game's total, the best at the speed.
TEST_F(LifeTest, TheLossPanelNamesItsCauseAndTheTotal) {
  struct Case {
    const char* name;
    Int16 heat;
    const char* cause;
  };
  const Case cases[] = {
      {"too hot", 111, "Liian kuuma"},
      {"too cold", 59, "Liian kylm\u00e4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(folder + "/data");
    Boot();
    WhiskToTheSwim();  // level 1 banks its 72 points
    Tick(72);
    ASSERT_EQ(state.Level, 2);
    Hold(GameKey::A);
    Hold(GameKey::S);
    Tick(28);
    Release(GameKey::A);
    Release(GameKey::S);
    ASSERT_EQ(state.Mode, mGame::ModeSauna);
    const std::int32_t level = state.Points.Value();
    ASSERT_GT(level, 0);
    state.Temperature = c.heat;
    Tick();
    ASSERT_EQ(play::Now(), State::Lost);
    Send(EventKind::ToggleFullScreen);
    const std::vector<std::string> lines = Texts(play::PanelOf(play::StatusNow()));
    const std::string total = std::to_string(72 + level);
    EXPECT_TRUE(Has(lines, c.cause));
    // Each figure beside its label: the level, its target, its own points, the game's total,
    // and the best at the speed, which this game now is.
    for (const std::string& figure :
         {std::string("Taso: 2"), std::string("Tavoite: 90"),
          "Tason pisteet: " + std::to_string(level), "Pelin pisteet yhteens\u00e4: " + total,
          "Paras t\u00e4ll\u00e4 nopeudella: " + total, std::string("Uusi enn\u00e4tys!"),
          std::string("F2: uusi peli")})
      EXPECT_TRUE(Has(lines, figure)) << figure;
    EXPECT_EQ(fake::os.title, kTitle + " \u2013 peli p\u00e4\u00e4ttyi: " + total +
                                  " pistett\u00e4, uusi enn\u00e4tys! (F2: uusi peli)");
    EXPECT_FALSE(fake::os.panel.Empty());
    // The panel on screen is the one the lines make.
    EXPECT_EQ(fake::os.panel.pixels,
              fGame::DrawPanel(play::PanelOf(play::StatusNow())).image.pixels);
    Send(EventKind::ToggleFullScreen);
  }
}

// M while paused, with the sound device closed at rest: the device opens again for the change,
// still paused, and the sound held by the pause is not heard until the pause ends.
TEST_F(LifeTest, MWhilePausedAtRestPlaysNothing) {
  WhiskToTheSwim();
  Tick(2);  // the swim's call
  ASSERT_FALSE(fake::os.soundHeld.empty());
  ASSERT_TRUE(fake::SoundHeard());
  Send(EventKind::Pause);
  EXPECT_FALSE(fake::SoundHeard());
  play::Between();  // before the window waits: paused, the sound rests
  ASSERT_FALSE(fake::os.soundOpen) << "a paused sound kept the device open at rest";
  for (int m = 0; m < 2; ++m) {
    Send(EventKind::Mute);
    EXPECT_FALSE(fake::SoundHeard()) << "M " << m + 1 << " played the paused sound";
    play::Between();
    EXPECT_FALSE(fake::SoundHeard()) << "M " << m + 1 << ", then the rest";
  }
  Send(EventKind::Pause);  // unmuted and going on: the held call is heard again
  play::Between();
  EXPECT_TRUE(fake::SoundHeard());
}

// A game lost with nothing scored enters no table and is no record: its title and its panel give
// its 0 points, and the best at its speed where the table has one (another speed's is not it).
TEST_F(LifeTest, AGameOfNothingEntersNoTableAndShowsTheBest) {
  const std::string table = folder + "/data/kiuvola2004/scores.tsv";
  struct Case {
    const char* name;
    bool withTable;
    std::string title;
    std::string best;
  };
  const Case cases[] = {
      {"no table yet", false, kLost + "0 pistett\u00e4 (F2: uusi peli)", kBest + "ei viel\u00e4"},
      {"a table", true, kLost + "0 pistett\u00e4, paras 40 (F2: uusi peli)", kBest + "40"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(folder + "/data");
    if (c.withTable) WriteTable(folder, {{40, 100}, {90, 50}});
    const std::string before = c.withTable ? ReadFile(table) : "";
    Boot();
    Tick(3);
    state.Temperature = 50;
    Tick();
    ASSERT_EQ(play::Now(), State::Lost);
    EXPECT_EQ(fake::os.title, c.title);
    const std::vector<std::string> lines = Texts(play::PanelOf(play::StatusNow()));
    EXPECT_TRUE(Has(lines, "Pelin pisteet yhteens\u00e4: 0"));
    EXPECT_TRUE(Has(lines, c.best));
    EXPECT_FALSE(Has(lines, "Uusi enn\u00e4tys!"));
    if (c.withTable) {
      EXPECT_EQ(ReadFile(table), before) << "a game of nothing went into the table";
    } else {
      EXPECT_FALSE(std::filesystem::exists(table)) << "a game of nothing made a table";
    }
  }
}

// The pause panel names the level, its target and points, the game's total, and the best at the
// speed as the table held it when the game began: a table changed meanwhile is read again only
// by the next game, after this one's entry.
TEST_F(LifeTest, ThePausePanelNamesTheLevelAndTheBestReadAsTheGameBegan) {
  WriteTable(folder, {{40, 100}});
  Boot();
  WhiskToTheSwim();
  Tick(72);
  ASSERT_EQ(state.Level, 2);
  Hold(GameKey::A);
  Hold(GameKey::S);
  Tick(5);
  Release(GameKey::A);
  Release(GameKey::S);
  const std::int32_t points = state.Points.Value();
  ASSERT_GT(points, 0);
  WriteTable(folder, {{45, 100}});  // another game's, since this one began
  Send(EventKind::Pause);
  std::vector<std::string> lines = Texts(play::PanelOf(play::StatusNow()));
  for (const std::string& figure :
       {std::string("Taso: 2"), std::string("Tavoite: 90"),
        "Tason pisteet: " + std::to_string(points),
        "Pelin pisteet yhteens\u00e4: " + std::to_string(72 + points), kBest + "40"})
    EXPECT_TRUE(Has(lines, figure)) << figure;
  EXPECT_TRUE(Has(lines, "P: jatka"));
  Send(EventKind::Pause);
  state.Temperature = 50;
  Tick();
  ASSERT_EQ(play::Now(), State::Lost);
  const std::string total = std::to_string(72 + points);
  EXPECT_EQ(fake::os.title, kLost + total + " pistett\u00e4, uusi enn\u00e4tys! (F2: uusi peli)");
  Send(EventKind::NewGame);
  Send(EventKind::Pause);
  lines = Texts(play::PanelOf(play::StatusNow()));
  for (const std::string& figure :
       {std::string("Taso: 1"), std::string("Tavoite: 70"), std::string("Tason pisteet: 0"),
        std::string("Pelin pisteet yhteens\u00e4: 0"), kBest + total})
    EXPECT_TRUE(Has(lines, figure)) << figure;
}

// Started paused, the first tick holds the game under a start panel: the game's name, its keys,
// the first level's target and P to start, with the pause's title. P starts it; a pause after
// that is a pause, with its own panel. Started otherwise, the game plays at once.
TEST_F(LifeTest, APausedStartShowsTheStartPanelUntilTheFirstStart) {
  Tick();
  EXPECT_EQ(play::Now(), State::Playing);
  EXPECT_TRUE(fake::os.panel.Empty());
  settings.paused = true;
  for (const bool byNewGame : {false, true}) {
    SCOPED_TRACE(byNewGame ? "F2" : "P");
    Boot();
    Tick();
    EXPECT_TRUE(Paused());
    EXPECT_EQ(fake::os.title, kPausedTitle);
    const std::vector<std::string> lines = Texts(play::PanelOf(play::StatusNow()));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), kTitle);
    for (const char* line : {"V\u00e4lily\u00f6nti: l\u00f6yly\u00e4 kiukaalle", "A: vihdo",
                             "S: vihtoessa: pisteit\u00e4",
                             "Ensimm\u00e4isen tason tavoite: 70 pistett\u00e4", "P: aloita"})
      EXPECT_TRUE(Has(lines, line)) << line;
    EXPECT_FALSE(Has(lines, "Tauko"));
    EXPECT_FALSE(Has(lines, "P: jatka"));
    EXPECT_FALSE(fake::os.panel.Empty());
    Send(byNewGame ? EventKind::NewGame : EventKind::Pause);
    EXPECT_EQ(play::Now(), State::Playing);
    EXPECT_TRUE(fake::os.panel.Empty());
    Tick();
    Send(EventKind::Pause);
    const std::vector<std::string> pause = Texts(play::PanelOf(play::StatusNow()));
    EXPECT_TRUE(Has(pause, "Tauko"));
    EXPECT_TRUE(Has(pause, "P: jatka"));
    EXPECT_FALSE(Has(pause, "P: aloita"));
  }
}

// A lost game's title: its total, then the best at its speed or a new record where the table took
// the game, the points alone where it did not.
TEST(Title, ALostGamesTitleTellsItsScore) {
  const std::string lost = "Kiuvola 2004 \u2013 peli p\u00e4\u00e4ttyi: ";
  play::Status status{.state = State::Lost, .points = 3, .total = 12};
  EXPECT_EQ(play::TitleOf(status), lost + "12 pistett\u00e4 (F2: uusi peli)")
      << "scores not kept: the points alone";
  status.best = 80;
  EXPECT_EQ(play::TitleOf(status), lost + "12 pistett\u00e4, paras 80 (F2: uusi peli)");
  status.total = 100000;
  status.best = 100000;
  status.record = true;
  EXPECT_EQ(play::TitleOf(status),
            lost + "100000 pistett\u00e4, uusi enn\u00e4tys! (F2: uusi peli)");
  status.muted = true;
  EXPECT_EQ(
      play::TitleOf(status),
      lost + "100000 pistett\u00e4, uusi enn\u00e4tys! (F2: uusi peli) (\u00e4\u00e4net pois)");
}

// A run begun again in the same process opens its window again, with the title it starts with.
TEST_F(LifeTest, EveryRunOpensItsWindowAnew) {
  for (bool mute : {true, false, true}) {
    SCOPED_TRACE(mute);
    settings.mute = mute;
    Boot();
    EXPECT_EQ(fGame::NextEvent(), fGame::Event::Load);
    EXPECT_EQ(fake::os.title, mute ? kTitle + " (\u00e4\u00e4net pois)" : kTitle);
    EXPECT_EQ(play::Now(), State::Playing);
    EXPECT_EQ(fGame::NextEvent(), fGame::Event::Closed) << "the fake's window closes at once";
    EXPECT_TRUE(fGame::Closed());
  }
}

}  // namespace
}  // namespace kv::test
