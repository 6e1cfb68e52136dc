#include "game/score.h"

namespace kv::mGame {

namespace {

std::int32_t banked = 0;  // points of the rounds that ended in a swim
std::int32_t fixedScore = 0;
std::int64_t ticks = 0;
bool fixed = false;
Loss lostTo = Loss::WaterOut;

}  // namespace

void ResetScore() {
  banked = 0;
  fixedScore = 0;
  ticks = 0;
  fixed = false;
  lostTo = Loss::WaterOut;
}

void ScoreTick(const GameState& before) {
  if (fixed) return;
  ++ticks;
  const std::int32_t points = State.Points.Value();
  if (before.Playing == True && State.Playing == False) {
    // This tick's points and level count; a swim that the same tick starts adds nothing more.
    fixed = true;
    fixedScore = banked + points;
    return;
  }
  if (before.Mode == ModeSauna && State.Mode == ModeSwim) banked += points;
}

std::int32_t GameScore() {
  if (fixed) return fixedScore;
  // During a swim the round's points are banked already.
  return banked + (State.Mode == ModeSwim ? 0 : State.Points.Value());
}
std::int64_t GameTicks() { return ticks; }
bool ScoreFixed() { return fixed; }

void LostTo(Loss cause) { lostTo = cause; }
std::optional<Loss> LossCause() { return fixed ? std::optional<Loss>(lostTo) : std::nullopt; }

}  // namespace kv::mGame
