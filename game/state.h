// Everything the game remembers from tick to tick.
#pragma once

#include "engine/int16.h"

namespace kv::mGame {

constexpr Int16 ModeSauna = 1;
constexpr Int16 ModeSwim = 2;

struct GameState {
  Int16 Temperature;  // shown as "Lämpö"
  Int16 Water;        // units left in the bucket, 0-3
  Int16 Level;
  Int16 Points;   // shown as "Pisteet"
  Int16 Mode;     // ModeSauna or ModeSwim
  Int16 Playing;  // the game is not yet lost
  Int16 WhiskShown;
  Int16 RefillArmed;  // the next I press may add water
  Int16 SteamCount;   // throws since a unit of water was last used
  Int16 SwimCount;    // ticks of the current swim
  Int16 SwimSoundPlayed;
};

extern GameState State;  // zeroed at program start

}  // namespace kv::mGame
