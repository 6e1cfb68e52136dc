#include <cmath>

#include "engine/motor.h"
#include "game/game.h"
#include "game/score.h"
#include "platform/random.h"
#include "platform/system.h"
#include "window/fgame.h"

namespace kv::mGame {

using namespace kv::mMotor;

namespace {

bool Pressed(Int16 keyCode) { return KeyDown(keyCode) == True; }

// Int(v): the largest whole number not above v.
float Int(float v) { return std::floor(v); }

// Applies the sauna rules for one tick. Answers false when the tick ends without a frame.
bool SaunaRules(double& needleAngle) {
  GameState& s = State;

  // The needle shows the heat from before this tick's changes.
  needleAngle = NeedleAngle(s.Temperature);

  // Both limits end the game, but the rest of this tick still counts.
  if (s.Temperature > 110) {
    PlaySound(SoundTooHot);
    s.Playing = False;
    LostTo(Loss::TooHot);
  }
  if (s.Temperature < 60) {
    PlaySound(SoundTooCold);
    s.Playing = False;
    LostTo(Loss::TooCold);
  }

  // This first poll eats a tap made since the last tick, so only a Space still held throws.
  KeyDown(kKeySpace);
  bool whisked = false;

  if (Pressed(kKeyEscape)) {
    fGame::Close();
    return false;
  }

  if (Pressed(kKeySpace)) {
    if (s.Water < 1) {
      PlaySound(SoundWaterOut);
      s.Water = 0;
      s.Playing = False;
      LostTo(Loss::WaterOut);
      return false;
    }
    s.SteamCount = s.SteamCount + 1;
    SetBackground("saunah.jpg", 0);
    fGame::StartTimer(fGame::Timer1);
    if (s.SteamCount > 8) {  // every ninth throw empties a unit
      s.Water = s.Water - 1;
      s.SteamCount = 0;
    }
    const float r = platform::Rnd();
    s.Temperature = Int16::Round(static_cast<float>(s.Temperature) + Int(r * 5) + 1);
  }

  if (Pressed(kKeyA)) {
    fGame::StartTimer(fGame::Timer2);
    s.WhiskShown = True;
    whisked = true;
  }

  // S is polled whether or not the whisk swings, so a stray tap never waits for a later tick.
  if (Pressed(kKeyS) && whisked) {
    s.Points =
        Int16::Round(static_cast<double>(s.Temperature) / 100 + static_cast<double>(s.Points) + 1);
  }

  if (KeyDown(kKeyO) == False) s.RefillArmed = True;
  if (Pressed(kKeyI)) {
    if (s.RefillArmed == True && s.Water < 3) s.Water = s.Water + 1;
    s.RefillArmed = False;
  }

  const float r1 = platform::Rnd();
  if (Int(r1 * 100) < 10) {
    const float r2 = platform::Rnd();
    s.Temperature = Int16::Round(static_cast<float>(s.Temperature) - Int(r2 * 5));
  }

  if (s.Points > TargetOf(s.Level)) s.Mode = ModeSwim;  // the swim starts next tick
  return true;
}

}  // namespace

Int16 TargetOf(Int16 level) { return level * 20 + 50; }

double NeedleAngle(Int16 temperature) {
  return static_cast<double>(-(Int16(2) * temperature) - 45);
}

void GameTick() {
  const GameState before = State;
  // The game's rule: every tick, in every mode (a swim and a lost game too), reseeds the random
  // numbers from the time of day, so a tick's draws follow the clock, not the ticks before it. A
  // replay gives the recorded time of day.
  platform::Randomize(fGame::TickSeed());

  if (State.Mode == ModeSwim) {
    SwimTick();
  } else if (State.Mode == ModeSauna) {
    double needleAngle = 0;  // a lost game's needle hangs straight down
    const bool over = State.Playing == False;
    if (over || SaunaRules(needleAngle)) DrawScene(needleAngle);
    if (over) fGame::FrameHolds(State.WhiskShown == True);  // only the timers can change it now
  }
  ScoreTick(before);  // a loss is taken from it once the tick is over
}

void SteamTimerTick() { SetBackground("sauna.jpg", 0); }

void WhiskTimerTick() { State.WhiskShown = False; }

}  // namespace kv::mGame
