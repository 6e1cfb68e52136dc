// The game's score across its rounds: each finished round's points at its swim, and the last
// round's when the game is lost. Kept in 32 bits outside the rules' state, and fixed on the tick
// that loses the game.
#pragma once

#include <cstdint>
#include <optional>

#include "game/state.h"

namespace kv::mGame {

// A new game's score: nothing yet.
void ResetScore();
// After each main tick, with the state as the tick found it: banks a round's points when its swim
// starts, and on the tick that loses the game fixes the score, for the code above the rules to
// take once the tick is over.
void ScoreTick(const GameState& before);

// Why the game is being lost, as the rules find it during the tick (the last of a tick counts).
enum class Loss { TooHot, TooCold, WaterOut };
void LostTo(Loss cause);
// The lost game's cause; none while the game goes on.
std::optional<Loss> LossCause();

std::int32_t GameScore();  // the rounds so far, the current one included; fixed once lost
std::int64_t GameTicks();  // main ticks of this game, up to the one that lost it
bool ScoreFixed();

}  // namespace kv::mGame
