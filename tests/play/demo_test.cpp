// Demos: the format and its checked reading, the recording kept through a failure, and replays
// that show every frame and play every sound as the recorded run did, at either speed.
#include "play/demo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "fakes/fake_os.h"
#include "game/harness.h"
#include "game/score.h"
#include "platform/system.h"
#include "play/scores.h"
#include "support/fixtures.h"

namespace kv::test {
namespace {

using demo::Demo;
using demo::DemoEvent;
using demo::DemoHeader;
using demo::DemoKind;
using platform::EventKind;

std::string Header(int format = 1, std::string version = "1.0", int speed = 100) {
  DemoHeader header;
  header.format = format;
  header.gameVersion = std::move(version);
  header.speed = speed;
  return demo::DemoHeaderBytes(header);
}

Result<Demo> Parse(const std::string& bytes) {
  return demo::ParseDemo(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

TEST(DemoFormat, EventsComeBackAsWritten) {
  std::string bytes = Header(1, "1.0", 50);
  const DemoEvent events[] = {
      {DemoKind::MainTick, 0x7F, 43200.5f},
      {DemoKind::SteamTick, 0, 0},
      {DemoKind::WhiskTick, 0, 0},
      {DemoKind::MainTick, 0x05, -0.0f},
      {DemoKind::Pause, 0, 0},
      {DemoKind::Resume, 0, 0},
      {DemoKind::NewGame, 0, 0},
      {DemoKind::MainTick, 0, 86399.99f},
  };
  for (const DemoEvent& e : events) demo::AppendDemoEvent(bytes, e);
  EXPECT_EQ(bytes.substr(0, 16), std::string("KIUVDEMO\x01\x00\x03"
                                             "1.0\x32",
                                             15) +
                                     '\x7F');
  const Result<Demo> demo = Parse(bytes);
  ASSERT_TRUE(demo) << demo.error();
  EXPECT_EQ(demo->header.speed, 50);
  EXPECT_EQ(demo->header.gameVersion, "1.0");
  EXPECT_EQ(demo->cut, "");
  EXPECT_EQ(demo->ticks, 3u);
  ASSERT_EQ(demo->events.size(), std::size(events));
  for (std::size_t i = 0; i < demo->events.size(); ++i) {
    EXPECT_EQ(demo->events[i].kind, events[i].kind) << i;
    EXPECT_EQ(demo->events[i].keys, events[i].keys) << i;
    EXPECT_EQ(std::memcmp(&demo->events[i].seed, &events[i].seed, 4), 0) << i;
  }
}

TEST(DemoFormat, HeadersThatCannotBePlayedAreRefusedWithWhatIsWrong) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string error;  // its start
  };
  const Case cases[] = {
      {"empty", "", "not a demo"},
      {"a picture", "\x89PNG\r\n\x1a\n....", "not a demo"},
      {"magic alone", "KIUVDEMO", "damaged header"},
      {"format 0", Header(0), "damaged header"},
      {"format 2", Header(2), "a newer demo format (2; this game plays format 1)"},
      {"format 513", Header(513), "a newer demo format (513"},
      {"no version", std::string("KIUVDEMO\x01\x00\x00\x64", 12), "damaged header"},
      {"version too long", Header(1, std::string(33, 'v')), "damaged header"},
      {"version not printable", Header(1, "1.\n"), "damaged header"},
      {"cut in the version", Header().substr(0, 12), "damaged header"},
      {"no speed", Header().substr(0, Header().size() - 1), "damaged header"},
      {"speed 9", Header(1, "1.0", 9), "damaged header: speed 9"},
      {"speed 101", Header(1, "1.0", 101), "damaged header: speed 101"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<Demo> demo = Parse(c.bytes);
    EXPECT_FALSE(demo);
    EXPECT_EQ(demo.error().rfind(c.error, 0), 0u) << demo.error();
    EXPECT_EQ(demo.error().find('\n'), std::string::npos);
  }
  // A header alone is a demo with nothing in it.
  const Result<Demo> demo = Parse(Header());
  ASSERT_TRUE(demo) << demo.error();
  EXPECT_TRUE(demo->events.empty());
}

TEST(DemoFormat, ABodyCutShortOrDamagedPlaysUpToItsLastWholeEvent) {
  std::string whole = Header();
  for (int i = 0; i < 3; ++i) demo::AppendDemoEvent(whole, {DemoKind::MainTick, 1, 1.0f * i});
  demo::AppendDemoEvent(whole, {DemoKind::SteamTick, 0, 0});
  const std::size_t body = Header().size();
  for (std::size_t cut = 1; cut < 5; ++cut) {
    SCOPED_TRACE(cut);
    std::string bytes = whole.substr(0, body + 10) + whole.substr(body + 10, cut);
    const Result<Demo> demo = Parse(bytes);
    ASSERT_TRUE(demo) << demo.error();
    EXPECT_EQ(demo->ticks, 2u);
    EXPECT_EQ(demo->events.size(), 2u);
    EXPECT_EQ(demo->cut, "cut off in the middle of a tick at byte " + std::to_string(body + 10) +
                             ", after tick 2");
  }
  const Result<Demo> demo = Parse(whole.substr(0, body + 15) + "\x90" + whole.substr(body + 15));
  ASSERT_TRUE(demo) << demo.error();
  EXPECT_EQ(demo->ticks, 3u);
  EXPECT_EQ(demo->events.size(), 3u);
  EXPECT_EQ(demo->cut, "damaged at byte " + std::to_string(body + 15) + ", after tick 3");
}

TEST(DemoFile, ReadingNamesWhatStopsIt) {
  const std::string folder = MakeTempFolder();
  EXPECT_EQ(demo::ReadDemo(folder + "/missing").error(), "No such file or directory");
  EXPECT_EQ(demo::ReadDemo(folder).error(), "Is a directory");
  std::filesystem::remove_all(folder);
}

// A failure ends the program with the demo written out to its last event, the failing tick's
// key answers so far included.
TEST(DemoFile, TheFailureReportWritesTheRecordingOut) {
  // Forked where it stands, so that the child writes where the parent reads.
  GTEST_FLAG_SET(death_test_style, "fast");
  const std::string folder = MakeTempFolder();
  const std::string path = folder + "/failed.kvdemo";
  EXPECT_EXIT(
      {
        if (!platform::OpenRecording(path)) std::_Exit(3);
        platform::Record(Header());
        std::string tick;
        demo::AppendDemoEvent(tick, {DemoKind::MainTick, 0, 5.0f});
        platform::Record(tick);
        platform::AmendRecorded(5, 0x04);
        platform::Fatal("Subscript out of range");
      },
      testing::ExitedWithCode(1), "run-time error: Subscript out of range");
  const Result<Demo> demo = demo::ReadDemo(path);
  ASSERT_TRUE(demo) << demo.error();
  ASSERT_EQ(demo->events.size(), 1u);
  EXPECT_EQ(demo->events[0].keys, 0x04);
  EXPECT_EQ(demo->events[0].seed, 5.0f);
  std::filesystem::remove_all(folder);
}

// What the player saw and heard after each event the program ran.
struct Moment {
  fGame::Event event;
  std::size_t screen;  // a hash of the pixels on screen
  mGame::GameState state;
  std::size_t sounds;  // sounds started so far
  int stops;           // sounds stopped so far
  bool operator==(const Moment& o) const {
    return event == o.event && screen == o.screen &&
           std::memcmp(&state, &o.state, sizeof state) == 0 && sounds == o.sounds &&
           stops == o.stops;
  }
};

std::ostream& operator<<(std::ostream& out, const Moment& m) {
  return out << "event " << static_cast<int>(m.event) << " screen " << m.screen << " T "
             << m.state.Temperature.Value() << " W " << m.state.Water.Value() << " P "
             << m.state.Points.Value() << " L " << m.state.Level.Value() << " sounds " << m.sounds
             << " stops " << m.stops;
}

class DemoTest : public SaunaTest, public testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    SaunaTest::SetUp();
    demoPath = folder + "/run.kvdemo";
    onEvent = [this](fGame::Event event) {
      const platform::Image& screen = fake::os.screen;
      const std::size_t hash = screen.Empty()
                                   ? 0
                                   : std::hash<std::string_view>()(std::string_view(
                                         reinterpret_cast<const char*>(screen.pixels.data()),
                                         screen.pixels.size() * sizeof screen.pixels[0]));
      moments.push_back(Moment{event, hash, state, fake::os.played.size(), fake::os.soundsStopped});
    };
  }
  void TearDown() override {
    platform::CloseRecording();
    demo::Replay(Demo{}, demo::Mode::Live);
    SaunaTest::TearDown();
  }
  // A tick of play with the random hands: heat when cool, whisk and score most of the time, refill
  // when low; the time of day runs on with the clock.
  void PlayTick(std::mt19937& hands) {
    std::uniform_real_distribution<double> chance(0, 1);
    auto set = [this](GameKey key, bool down) { down ? Hold(key) : Release(key); };
    set(GameKey::Space, state.Temperature < 80 && chance(hands) < 0.6);
    set(GameKey::A, chance(hands) < 0.8);
    set(GameKey::S, chance(hands) < 0.8);
    set(GameKey::O, chance(hands) < 0.1);
    if (state.Water < 2 && chance(hands) < 0.3) Tap(GameKey::I);
    if (chance(hands) < 0.02) Tap(GameKey::Space);
    fake::os.timeOfDay = 43200.0f + static_cast<float>(fake::os.monotonic) / 1000.0f;
    Tick();
  }
  void ReleaseAll() {
    for (GameKey key : {GameKey::Space, GameKey::A, GameKey::S, GameKey::I, GameKey::O})
      Release(key);
  }
  // Records a run at the speed: rounds with random hands, a pause, an F2, then a game left to
  // cool until it is lost.
  std::vector<Moment> RecordRun(int speed, unsigned seed) {
    settings.speed = speed;
    Boot();
    fake::os.drawsFromSeed = true;
    const Result<void> opened = platform::OpenRecording(demoPath);
    EXPECT_TRUE(opened) << opened.error();
    demo::BeginRun(speed);
    moments.clear();
    std::mt19937 hands(seed);
    for (int i = 0; i < 400; ++i) PlayTick(hands);
    Send(EventKind::Pause);
    RunFor(700);
    Send(EventKind::Pause);
    for (int i = 0; i < 300; ++i) PlayTick(hands);
    Send(EventKind::NewGame);
    for (int i = 0; i < 500; ++i) PlayTick(hands);
    ReleaseAll();
    for (int i = 0; i < 1000 && state.Playing == True; ++i) PlayTickIdle();
    EXPECT_EQ(state.Playing, False) << "the run ends in a loss";
    for (int i = 0; i < 30; ++i) PlayTickIdle();
    platform::CloseRecording();
    return moments;
  }
  void PlayTickIdle() {
    fake::os.timeOfDay = 43200.0f + static_cast<float>(fake::os.monotonic) / 1000.0f;
    Tick();
  }
  // Replays the demo at the speed, until it has ended.
  std::vector<Moment> Replay(const std::string& path, int speed) {
    Result<Demo> demo = demo::ReadDemo(path);
    EXPECT_TRUE(demo) << demo.error();
    if (!demo) return {};
    EXPECT_EQ(demo->cut, "");
    demo::Replay(std::move(*demo), demo::Mode::Play);
    settings.speed = speed;
    Boot();
    fake::os.drawsFromSeed = true;
    fake::os.timeOfDay = 1.0f;  // never read: the seeds are the demo's
    moments.clear();
    // The player's game keys do nothing.
    Hold(GameKey::Space);
    Hold(GameKey::I);
    RunFor(1000);
    // F2 is the player's: a replay has only the demo's new games. P holds it, as in play.
    Send(EventKind::NewGame);
    Send(EventKind::Pause);
    EXPECT_EQ(fake::os.title, "Kiuvola 2004 \u2013 tauko (P)");
    const std::size_t held = moments.size();
    RunFor(2000);
    EXPECT_EQ(moments.size(), held) << "the replay ran on while paused";
    Send(EventKind::Pause);
    EXPECT_EQ(fake::os.title, "Kiuvola 2004 \u2013 toisto");
    for (int second = 0; second < 600 && fake::os.title != kEnded; ++second) RunFor(1000);
    EXPECT_EQ(fake::os.title, kEnded);
    return moments;
  }

  static void ExpectSame(const std::vector<Moment>& recorded, const std::vector<Moment>& replayed) {
    ASSERT_EQ(replayed.size(), recorded.size());
    for (std::size_t i = 0; i < recorded.size(); ++i)
      ASSERT_EQ(replayed[i], recorded[i]) << "event " << i << " of " << recorded.size();
  }

  const std::string kEnded = "Kiuvola 2004 \u2013 toisto p\u00e4\u00e4ttyi";
  std::string demoPath;
  std::vector<Moment> moments;
};

TEST_P(DemoTest, AReplayShowsAndPlaysWhatTheRunDid) {
  const int speed = GetParam();
  const std::vector<Moment> recorded = RecordRun(speed, 2004 + speed);
  // Across rounds, with sounds, a new game and a loss.
  std::size_t swims = 0;
  for (std::size_t i = 1; i < recorded.size(); ++i)
    swims +=
        recorded[i].state.Mode == mGame::ModeSwim && recorded[i - 1].state.Mode == mGame::ModeSauna;
  EXPECT_GE(swims, 2u);
  EXPECT_GT(recorded.back().sounds, 2u);
  EXPECT_GT(recorded.back().stops, 0);

  for (const int at : {speed, 150 - speed}) {
    SCOPED_TRACE("replayed at speed " + std::to_string(at));
    const std::vector<Moment> replayed = Replay(demoPath, at);
    ExpectSame(recorded, replayed);
    // The clock took the replay's own pace: at half speed a tick takes 20 ms.
    ASSERT_GE(mainTicks.size(), 2u);
    EXPECT_EQ(mainTicks[1] - mainTicks[0], at == 100 ? 10 : 20);
    // Ended: the last frame stays, and nothing more runs.
    const std::size_t shown = fake::os.framesShown;
    RunFor(1000);
    EXPECT_EQ(fake::os.framesShown, shown);
    EXPECT_EQ(fake::os.title, kEnded);
  }
}

// The lost game's own demo, kept with its score, replays that game from its start.
TEST_P(DemoTest, TheTablesDemoReplaysItsGame) {
  const int speed = GetParam();
  const std::vector<Moment> recorded = RecordRun(speed, 7 + speed);
  const std::string data = folder + "/data/kiuvola2004";
  const Result<std::vector<scores::Game>> table =
      scores::ParseTable(ReadFile(data + "/scores.tsv"));
  ASSERT_TRUE(table) << table.error();
  const std::vector<scores::Game>& games = *table;
  // The first game may have been lost before the F2, and then it has a demo of its own too.
  ASSERT_FALSE(games.empty());
  const scores::Game& last =
      games.back().ended >= games.front().ended ? games.back() : games.front();
  ASSERT_NE(last.demo, "-");
  // The last game: from the F2 on, to its loss.
  std::size_t from = 0;
  for (std::size_t i = 0; i < recorded.size(); ++i)
    if (recorded[i].event == fGame::Event::NewGame) from = i + 1;
  ASSERT_GT(from, 0u);
  std::size_t lossAt = from;
  while (recorded[lossAt].state.Playing == True) ++lossAt;

  const std::vector<Moment> replayed = Replay(data + "/demos/" + last.demo, 100);
  ASSERT_EQ(replayed.size(), lossAt + 1 - from) << "the game to the tick that lost it";
  for (std::size_t i = 0; i < replayed.size(); ++i) {
    EXPECT_EQ(std::memcmp(&replayed[i].state, &recorded[from + i].state, sizeof(mGame::GameState)),
              0)
        << i;
    EXPECT_EQ(replayed[i].screen, recorded[from + i].screen) << i;
  }
  EXPECT_EQ(mGame::GameScore(), last.points);
  // A replay never touches the scores.
  EXPECT_EQ(ReadFile(data + "/scores.tsv"), scores::FormatTable(games));
}

INSTANTIATE_TEST_SUITE_P(Speeds, DemoTest, testing::Values(100, 50),
                         [](const testing::TestParamInfo<int>& info) {
                           return "Speed" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace kv::test
