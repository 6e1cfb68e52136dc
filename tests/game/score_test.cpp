// The game's score across its rounds, fixed on the tick that loses the game, and what enters the
// best scores: lost games only, never one ended otherwise.
#include "game/score.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/harness.h"
#include "play/scores.h"
#include "support/fixtures.h"

namespace kv::test {
namespace {

using platform::EventKind;

class ScoreTest : public SaunaTest {
 protected:
  std::vector<scores::Game> Table() {
    const std::string path = folder + "/data/kiuvola2004/scores.tsv";
    if (!std::filesystem::exists(path)) return {};
    Result<std::vector<scores::Game>> games = scores::ParseTable(ReadFile(path));
    EXPECT_TRUE(games) << games.error();
    return games ? std::move(*games) : std::vector<scores::Game>{};
  }
  // Whisks and scores until the round's swim has started.
  void ScoreToTheSwim() {
    Hold(GameKey::A);
    Hold(GameKey::S);
    for (int i = 0; i < 200 && state.Mode == mGame::ModeSauna; ++i) {
      state.Temperature = 90;
      Tick();
    }
    Release(GameKey::A);
    Release(GameKey::S);
    ASSERT_EQ(state.Mode, mGame::ModeSwim);
  }
  void SwimToTheNextRound() {
    for (int i = 0; i < 100 && state.Mode == mGame::ModeSwim; ++i) Tick();
    ASSERT_EQ(state.Mode, mGame::ModeSauna);
  }
};

TEST_F(ScoreTest, RoundsAddUpAtTheirSwimsAndTheLossFixesTheScore) {
  ScoreToTheSwim();
  EXPECT_EQ(mGame::GameScore(), 72);
  SwimToTheNextRound();
  EXPECT_EQ(state.Points, 0);
  EXPECT_EQ(mGame::GameScore(), 72) << "the swim banked the round";
  Hold(GameKey::A);
  Hold(GameKey::S);
  Tick(5);
  EXPECT_EQ(mGame::GameScore(), 82);
  // Too hot: this tick still scores, and its points count.
  state.Temperature = 111;
  Tick();
  EXPECT_EQ(state.Playing, False);
  EXPECT_EQ(state.Points, 12);
  EXPECT_TRUE(mGame::ScoreFixed());
  EXPECT_EQ(mGame::GameScore(), 84);
  const std::int64_t ticks = mGame::GameTicks();
  EXPECT_EQ(static_cast<std::size_t>(ticks), mainTicks.size());
  Tick(20);
  EXPECT_EQ(mGame::GameScore(), 84);
  EXPECT_EQ(mGame::GameTicks(), ticks) << "the length ends at the loss";

  const std::vector<scores::Game> games = Table();
  ASSERT_EQ(games.size(), 1u);
  EXPECT_EQ(games[0].points, 84);
  EXPECT_EQ(games[0].level, 2);
  EXPECT_EQ(games[0].ticks, ticks);
  EXPECT_EQ(games[0].speed, 100);
  EXPECT_EQ(fake::os.title,
            "Kiuvola 2004 \u2013 peli p\u00e4\u00e4ttyi: 84 pistett\u00e4, uusi "
            "enn\u00e4tys! (F2: uusi peli)");
}

TEST_F(ScoreTest, ALossOnTheTickThatMeetsTheTargetIsFixedBeforeItsSwim) {
  state.Points = 70;
  state.Temperature = 59;  // too cold on this tick, which still scores to 72
  Hold(GameKey::A);
  Hold(GameKey::S);
  Tick();
  EXPECT_EQ(state.Playing, False);
  EXPECT_EQ(state.Mode, mGame::ModeSwim);
  EXPECT_EQ(mGame::GameScore(), 72);
  SwimToTheNextRound();
  EXPECT_EQ(state.Level, 2);
  EXPECT_EQ(mGame::GameScore(), 72) << "the swim adds nothing to a fixed score";
  const std::vector<scores::Game> games = Table();
  ASSERT_EQ(games.size(), 1u);
  EXPECT_EQ(games[0].points, 72);
  EXPECT_EQ(games[0].level, 1) << "the level of the tick that lost";
}

TEST_F(ScoreTest, TheScoreOutgrowsTheRulesSixteenBits) {
  for (int round = 0; round < 3; ++round) {
    state.Points = 30000;
    Tick();
    ASSERT_EQ(state.Mode, mGame::ModeSwim);
    SwimToTheNextRound();
  }
  EXPECT_EQ(mGame::GameScore(), 90000);
  state.Temperature = 50;
  Tick();
  ASSERT_EQ(Table().size(), 1u);
  EXPECT_EQ(Table()[0].points, 90000);
  EXPECT_EQ(Table()[0].level, 4);
}

TEST_F(ScoreTest, OnlyALostGameEntersTheTable) {
  // F2 in play, Escape in play: not lost.
  Hold(GameKey::A);
  Hold(GameKey::S);
  Tick(10);
  Send(EventKind::NewGame);
  EXPECT_EQ(mGame::GameScore(), 0);
  Tick(10);
  Tap(GameKey::Escape);
  Tick();
  EXPECT_TRUE(fGame::Closed());
  EXPECT_TRUE(Table().empty());
  // Lost with points, then F2: one game, and the new one starts from nothing.
  Boot();
  Hold(GameKey::A);
  Hold(GameKey::S);
  Tick(3);
  Release(GameKey::A);
  Release(GameKey::S);
  state.Temperature = 50;
  Tick();
  Send(EventKind::NewGame);
  EXPECT_FALSE(mGame::ScoreFixed());
  EXPECT_EQ(mGame::GameTicks(), 0);
  Tick(5);
  EXPECT_EQ(Table().size(), 1u);
}

}  // namespace
}  // namespace kv::test
