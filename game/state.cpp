#include "game/state.h"

#include "platform/system.h"

namespace kv {

void OverflowError() { platform::Fatal("Overflow"); }

namespace mGame {

GameState State;

}  // namespace mGame
}  // namespace kv
