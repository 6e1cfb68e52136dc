#include "game/state.h"

namespace kv::mGame {

GameState State;

}  // namespace kv::mGame
