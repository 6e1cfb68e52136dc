// The sauna rules, tick by tick: keys in their poll order, heat, water, points and the endings.
#include <gtest/gtest.h>

#include <functional>

#include "game/harness.h"
#include "platform/input.h"
#include "window/fgame.h"

namespace kv::test {
namespace {

using mGame::GameState;
using RulesTest = SaunaTest;

// Drives the sauna game one tick at a time and checks what each tick leaves in the shared state,
// the sounds started and the frames shown. A test sets state fields, keys and random draws first
// and then calls Tick, which judges what it finds there. Loops over cases call Boot before each
// one, so the counts of frames and sounds start again from zero. Several limits are tested from
// both sides, such as temperatures 110 and 111, or 99 and 101 ticks after the last throw.
const std::string kTooHot = "/sounds/liian_kuuma.WAV";
const std::string kTooCold = "/sounds/tannehan_jaatuu.WAV";
const std::string kWaterOut = "/sounds/loppu_vesi.WAV";

// A tap answers one poll, and the first poll of Space in a tick does not throw, so the tap is used
// up there. Taps of A and S do count, as TapsOfAAndSBetweenTicksScoreOnce shows.
TEST_F(RulesTest, SpaceTappedBetweenTicksIsEatenByTheFirstPoll) {
  Tap(GameKey::Space);
  Tick();
  EXPECT_EQ(state.SteamCount, 0);
  EXPECT_EQ(state.Temperature, 90);
  EXPECT_TRUE(Near(Shown(400, 100), kSauna));
  Tick();
  EXPECT_EQ(state.SteamCount, 0) << "a tap does not linger to a later tick";
}

TEST_F(RulesTest, SpaceHeldThrowsOnceEveryTick) {
  Hold(GameKey::Space);
  Tick(3);  // the default draw 0.5 is a rise of 3 and no cooling
  EXPECT_EQ(state.SteamCount, 3);
  EXPECT_EQ(state.Temperature, 99);
  EXPECT_TRUE(Near(Shown(400, 100), kSteam));
}

TEST_F(RulesTest, EveryNinthThrowUsesAUnitAndTheEmptyBucketEndsWithoutAFrame) {
  Hold(GameKey::Space);
  for (int throws = 1; throws <= 27; ++throws) {
    // The first draw sets the rise, the second lets cooling happen because it is below 0.1, and
    // the third sets the drop. With the default draws the heat would reach 111 on the seventh
    // throw (90 + 7 * 3), and the game would be lost long before the bucket is empty.
    Draws({0.0f, 0.0f, 0.2f});  // +1 and -1: the heat stays put
    Tick();
    // Throw 9 leaves 2 units and a count of 0. Throw 27 leaves no water but the game goes on,
    // since it takes a throw at an empty bucket to lose.
    const int expectedWater = 3 - throws / 9;
    ASSERT_EQ(state.Water, expectedWater) << "after throw " << throws;
    ASSERT_EQ(state.SteamCount, throws % 9) << "after throw " << throws;
  }
  EXPECT_EQ(state.Temperature, 90);
  EXPECT_EQ(state.Playing, True);

  const long long frames = fake::os.framesShown;
  Tick();  // throw 28 finds the bucket empty
  EXPECT_EQ(state.Playing, False);
  EXPECT_EQ(state.Water, 0);
  EXPECT_EQ(fake::os.played, std::vector<std::string>{folder + kWaterOut});
  EXPECT_EQ(fake::os.framesShown, frames) << "the tick that empties the bucket draws nothing";
  Tick();
  EXPECT_EQ(fake::os.framesShown, frames + 1) << "the lost game is redrawn every tick";
}

TEST_F(RulesTest, TheTickThatOverheatsStillThrowsAndScores) {
  // Already past the limit of 110, so this tick loses the game, yet its throw still adds 3 to the
  // heat and A with S still adds 2 points.
  state.Temperature = 111;
  Hold(GameKey::Space);
  Hold(GameKey::A);
  Hold(GameKey::S);
  const long long frames = fake::os.framesShown;
  Tick();
  EXPECT_EQ(fake::os.played, std::vector<std::string>{folder + kTooHot});
  EXPECT_EQ(state.Playing, False);
  EXPECT_EQ(state.Temperature, 114);
  EXPECT_EQ(state.Points, 2);
  EXPECT_EQ(state.SteamCount, 1);
  EXPECT_EQ(fake::os.framesShown, frames + 1);

  Tick(5);  // lost: nothing changes any more
  EXPECT_EQ(state.Temperature, 114);
  EXPECT_EQ(state.Points, 2);
  EXPECT_EQ(fake::os.played.size(), 1u);
}

TEST_F(RulesTest, EndingsPlayTheirSounds) {
  struct Case {
    int temperature;
    int water;
    bool space;
    std::vector<std::string> sounds;
    // Whether the tick shows its frame. A throw at an empty bucket skips it, even when the heat
    // has already ended the game on the same tick.
    bool frame;
  };
  const Case cases[] = {
      {59, 3, false, {kTooCold}, true},
      {60, 3, false, {}, true},
      {110, 3, false, {}, true},
      {111, 3, false, {kTooHot}, true},
      {111, 0, true, {kTooHot, kWaterOut}, false},  // both start; the second cuts the first off
      {59, 0, true, {kTooCold, kWaterOut}, false},
      {90, 0, true, {kWaterOut}, false},
  };
  for (const Case& c : cases) {
    Boot();
    state.Temperature = c.temperature;
    state.Water = c.water;
    if (c.space) Hold(GameKey::Space);
    Tick();
    std::vector<std::string> expected;
    for (const std::string& s : c.sounds) expected.push_back(folder + s);
    EXPECT_EQ(fake::os.played, expected) << c.temperature << " " << c.water;
    EXPECT_EQ(state.Playing, c.sounds.empty() ? True : False) << c.temperature;
    EXPECT_EQ(fake::os.framesShown, c.frame ? 1 : 0) << c.temperature << " " << c.water;
  }
}

TEST_F(RulesTest, OnlyWhiskingWithSScores) {
  struct Case {
    bool a, s;
    int points;
    bool whisk;
  };
  // A and S together earn 2 points a tick, so five ticks give 10. A alone only shows the whisk,
  // and S alone does nothing.
  for (const Case c : {Case{false, true, 0, false}, Case{true, false, 0, true},
                       Case{true, true, 10, true}, Case{false, false, 0, false}}) {
    Boot();
    if (c.a) Hold(GameKey::A);
    if (c.s) Hold(GameKey::S);
    Tick(5);
    EXPECT_EQ(state.Points, c.points) << c.a << c.s;
    EXPECT_EQ(state.WhiskShown, c.whisk ? True : False) << c.a << c.s;
  }
}

TEST_F(RulesTest, TapsOfAAndSBetweenTicksScoreOnce) {
  Tap(GameKey::A);
  Tap(GameKey::S);
  Tick();
  EXPECT_EQ(state.Points, 2);
  Tick();
  EXPECT_EQ(state.Points, 2);
}

TEST_F(RulesTest, EveryKeyIsPolledEveryTickSoATapThatCannotCountIsGone) {
  // A key tapped on a tick where its answer cannot matter is still read there, so it never
  // counts on a later tick where it would.
  struct Case {
    const char* name;
    GameKey tapped;
    std::function<void()> thenMakeItCount;
  };
  const Case cases[] = {
      {"S without the whisk, then A", GameKey::S, [this] { Hold(GameKey::A); }},
      {"I with a full bucket, then a bucket of one", GameKey::I, [this] { state.Water = 1; }},
  };
  for (const Case& c : cases) {
    Boot();
    Tick();  // O up: the refill is armed
    Tap(c.tapped);
    Tick();
    c.thenMakeItCount();
    // Copied after the missing condition is supplied, so that the bucket set to 1 is itself the
    // baseline. A tap that lingered would then show as 2 points or as a second unit.
    const GameState before = state;
    Tick(3);
    EXPECT_EQ(state.Points, before.Points) << c.name;
    EXPECT_EQ(state.Water, before.Water) << c.name;
  }
}

TEST_F(RulesTest, RefillNeedsOReleasedToRearm) {
  state.Water = 0;
  Hold(GameKey::I);
  Tick(5);
  EXPECT_EQ(state.Water, 3) << "holding I adds a unit a tick, up to three";

  Boot();
  state.Water = 0;
  Tick();  // O up: the refill is armed
  Hold(GameKey::O);
  Hold(GameKey::I);
  Tick(5);
  EXPECT_EQ(state.Water, 1) << "while O is held, I adds at most one unit";
  Release(GameKey::O);
  Tick();
  EXPECT_EQ(state.Water, 2);

  Boot();
  state.Water = 0;
  Hold(GameKey::O);
  Hold(GameKey::I);
  Tick(3);
  EXPECT_EQ(state.Water, 0) << "never armed: O was down from the start";
}

TEST_F(RulesTest, CoolingOnAboutOneTickInTen) {
  struct Case {
    float r1, r2;
    int temperature;
  };
  // The first draw must be below 0.1 for any cooling, and the second sets its size: 0.99 takes 4
  // off, 0.4 takes 2, and 0.0 takes nothing although cooling was let through. At 0.1 the large
  // second draw has no effect.
  for (const Case c : {Case{0.09f, 0.99f, 86}, Case{0.0f, 0.0f, 90}, Case{0.05f, 0.4f, 88},
                       Case{0.1f, 0.99f, 90}}) {
    Boot();
    Draws({c.r1, c.r2});
    Tick();
    EXPECT_EQ(state.Temperature, c.temperature) << c.r1 << " " << c.r2;
  }
}

TEST_F(RulesTest, EveryTickReseedsFromTheTimeOfDay) {
  fake::os.timeOfDay = 3600.25f;
  Tick(2);
  ASSERT_EQ(fake::os.seeds.size(), 2u);
  EXPECT_EQ(fake::os.seeds[0], 3600.25f);
}

TEST_F(RulesTest, EscapeClosesAndNothingMoreOfTheTickRuns) {
  Hold(GameKey::Escape);
  Hold(GameKey::Space);
  Hold(GameKey::A);
  Tick();
  EXPECT_TRUE(fGame::Closed());
  EXPECT_EQ(state.SteamCount, 0);
  EXPECT_EQ(state.WhiskShown, False);
  EXPECT_EQ(fake::os.framesShown, 0);
  EXPECT_EQ(fGame::NextEvent(), fGame::Event::Closed) << "no game procedure runs after the close";
  EXPECT_FALSE(platform::NextDeadline()) << "every timer has stopped";
}

TEST_F(RulesTest, ALostGamePollsNoKey) {
  state.Temperature = 59;
  Tick();
  ASSERT_EQ(state.Playing, False);
  Tap(GameKey::Escape);
  Hold(GameKey::Space);
  Hold(GameKey::I);
  const long long frames = fake::os.framesShown;
  Tick(3);
  EXPECT_FALSE(fGame::Closed()) << "after the loss Escape does nothing";
  EXPECT_EQ(state.SteamCount, 0);
  EXPECT_EQ(fake::os.framesShown, frames + 3);
  // Polling here takes the tap itself, so a true answer proves that none of the three ticks had
  // read it.
  EXPECT_TRUE(platform::PollKey(GameKey::Escape)) << "the tap was never polled";
}

TEST_F(RulesTest, PassingTheTargetSwimsFromTheNextTick) {
  Hold(GameKey::A);
  Hold(GameKey::S);
  // At 2 points a tick, 35 ticks reach exactly 70, and the next one makes 72.
  Tick(35);
  EXPECT_EQ(state.Points, 70);
  EXPECT_EQ(state.Mode, mGame::ModeSauna) << "70 is the target itself, not past it";
  Tick();
  EXPECT_EQ(state.Points, 72);
  EXPECT_EQ(state.Mode, mGame::ModeSwim);
  EXPECT_TRUE(Near(Shown(400, 100), kSauna)) << "the tick that passes the target draws the sauna";
}

TEST_F(RulesTest, SteamLastsOneSecondAfterTheLastThrow) {
  Hold(GameKey::Space);
  Hold(GameKey::I);  // the bucket stays full
  for (int i = 0; i < 50; ++i) {
    Draws({0.0f, 0.0f, 0.2f});  // +1 and -1: the heat stays put
    Tick();
  }
  Release(GameKey::Space);
  ASSERT_EQ(state.Playing, True);
  // Each throw restarts the steam timer, so the steam outlasts the first throw's second.
  Tick(99);
  EXPECT_TRUE(Near(Shown(400, 100), kSteam));
  Tick(2);
  EXPECT_TRUE(Near(Shown(400, 100), kSauna));
}

TEST_F(RulesTest, TheWhiskGoesHalfASecondAfterTheLastA) {
  Hold(GameKey::A);
  // The tick after 79 ticks from the first A would be too late for a timer started only once, so
  // the whisk still showing after 49 more proves that holding A restarts it.
  Tick(30);
  Release(GameKey::A);
  Tick(49);
  EXPECT_EQ(state.WhiskShown, True);
  EXPECT_TRUE(Near(Shown(490, 500), kWhisk));
  Tick(2);
  EXPECT_EQ(state.WhiskShown, False);
  EXPECT_TRUE(Near(Shown(490, 500), kSauna));
}

TEST_F(RulesTest, TheFirstTargetBeyond32767Overflows) {
  // The target grows by 20 a level from 70, so it is 50 + 20 * Level: 32750 here and 32770 for
  // level 1636, past the largest 16-bit integer, 32767.
  state.Level = 1635;  // target 32750: still a number
  Tick();
  EXPECT_EQ(state.Mode, mGame::ModeSauna);
  state.Level = 1636;
  // The tick runs in a child process, because the error ends the program.
  EXPECT_EXIT(Tick(), ::testing::ExitedWithCode(1), "run-time error: Overflow");
}

}  // namespace
}  // namespace kv::test
