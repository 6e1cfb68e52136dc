// Games recorded by the real game, replayed through the rules: every 100 ticks a checksum of the
// game's state and one of the frame's draw calls, each over every tick so far (so that a
// difference that the game later grows out of still shows), and the game's end, as kept beside
// each demo. A
// change to any rule breaks one of them. KIUVOLA_UPDATE_DEMO_CHECKS=1 writes the checks anew
// (after a deliberate change of the rules, and only then).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/harness.h"
#include "game/score.h"
#include "play/demo.h"
#include "support/digest.h"
#include "support/fixtures.h"

#ifndef KIUVOLA_DEMOS_DIR
#error "KIUVOLA_DEMOS_DIR comes from the build"
#endif

namespace kv::test {
namespace {

std::string Hex(std::uint64_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

std::uint64_t StateDigest(const mGame::GameState& s) {
  std::uint64_t h = kHashStart;
  for (Int16 v : {s.Temperature, s.Water, s.Level, s.Points, s.Mode, s.Playing, s.WhiskShown,
                  s.RefillArmed, s.SteamCount, s.SwimCount, s.SwimSoundPlayed})
    h = Mix(h, static_cast<std::uint16_t>(v.Value()), 2);
  return h;
}

class RecordedGame : public SaunaTest, public testing::WithParamInterface<const char*> {
 protected:
  void TearDown() override {
    demo::Replay(demo::Demo{}, demo::Mode::Live);
    SaunaTest::TearDown();
  }
};

TEST_P(RecordedGame, ReplaysToItsChecks) {
  const std::string base = std::string(KIUVOLA_DEMOS_DIR) + "/" + GetParam();
  Result<demo::Demo> recorded = demo::ReadDemo(base + ".kvdemo");
  ASSERT_TRUE(recorded) << recorded.error();
  ASSERT_EQ(recorded->cut, "");
  const std::size_t ticks = recorded->ticks;
  demo::Replay(std::move(*recorded), demo::Mode::Play);
  settings.speed = 100;
  Boot();
  fake::os.drawsFromSeed = true;
  std::string checks;
  std::uint64_t states = kHashStart, frames = states;
  const Backgrounds backgrounds =
      BackgroundsIn(folder + "/pics", {"sauna.jpg", "saunah.jpg", "pulahdus.jpg"});
  onEvent = [&](fGame::Event event) {
    if (event != fGame::Event::main) return;
    states = Mix(states, StateDigest(state));
    frames = Mix(frames, FrameDigest(backgrounds));
    if (mainTicks.size() % 100 != 0) return;
    checks += "tick " + std::to_string(mainTicks.size()) + " state " + Hex(states) + " frame " +
              Hex(frames) + "\n";
  };
  for (int second = 0; second < 3600 && mainTicks.size() < ticks; ++second) RunFor(1000);
  RunFor(100);
  ASSERT_EQ(mainTicks.size(), ticks);
  EXPECT_EQ(fake::os.title, "Kiuvola 2004 \u2013 toisto p\u00e4\u00e4ttyi");
  const std::string end =
      "end score " + std::to_string(mGame::GameScore()) + " points " +
      std::to_string(state.Points.Value()) + " level " + std::to_string(state.Level.Value()) +
      " temperature " + std::to_string(state.Temperature.Value()) + " water " +
      std::to_string(state.Water.Value()) + " playing " + std::to_string(state.Playing.Value()) +
      " ticks " + std::to_string(ticks) + "\n";
  const std::string found = "# kiuvola2004 demo checks 1\n" + end + checks;
  const char* update = std::getenv("KIUVOLA_UPDATE_DEMO_CHECKS");
  if (update != nullptr && std::string(update) == "1") {
    WriteFile(base + ".checks", found);
    GTEST_SKIP() << "wrote " << base << ".checks";
  }
  EXPECT_EQ(found, ReadFile(base + ".checks"));
}

// The three that the rules' ends need: a game that reached level 3, one lost to the cold, one
// ended by a throw from an empty bucket; and one played with a pad alone, which replays as any.
INSTANTIATE_TEST_SUITE_P(Demos, RecordedGame,
                         testing::Values("level3", "cold", "empty-bucket", "pad"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

}  // namespace
}  // namespace kv::test
