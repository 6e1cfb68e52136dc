#include "engine/motor.h"
#include "game/game.h"

namespace kv::mGame {

using namespace kv::mMotor;

void SwimTick() {
  GameState& s = State;
  if (s.SwimCount > 70) {
    // Back to the sauna, one level up. Playing, the whisk, the refill latch and the steam count
    // carry over.
    s.Level = s.Level + 1;
    s.SwimCount = 0;
    s.Points = 0;
    s.Temperature = 90;
    s.Water = 3;
    s.SwimSoundPlayed = False;
    s.Mode = ModeSauna;
    SetBackground("sauna.jpg", 0);
    return;
  }
  s.SwimCount = s.SwimCount + 1;
  SetBackground("pulahdus.jpg", 0);
  if (s.SwimSoundPlayed == False) {
    PlaySound(SoundSwim);
    s.SwimSoundPlayed = True;
  }
  ClearBuffer();
  PresentBuffer();
}

}  // namespace kv::mGame
