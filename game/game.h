// The game: start-up, the tick and its rules, the scene, the swim.
#pragma once

#include "game/state.h"
#include "window/fgame.h"

namespace kv::mGame {

// Sprite slots.
constexpr Int16 SlotMeter = 1;
constexpr Int16 SlotBucketEmpty = 2;
constexpr Int16 SlotBucketLow = 3;
constexpr Int16 SlotBucketHalf = 4;
constexpr Int16 SlotBucketFull = 5;
constexpr Int16 SlotWhisk = 7;

// Sound slots.
constexpr Int16 SoundWaterOut = 2;
constexpr Int16 SoundTooCold = 3;
constexpr Int16 SoundSwim = 4;
constexpr Int16 SoundTooHot = 5;

// Runs what the window's event asks of the game. Answers false once the window has closed: then
// nothing more is to run.
bool Run(fGame::Event event);

// Loads every picture, sets the first background, registers the sounds, sets the starting values.
void StartGame();

// F2: the game as just after start-up, its sprites kept: the starting values with everything else
// zero, and the plain sauna behind. The window has done its part first.
void NewGame();

// One tick of the 10 ms timer.
void GameTick();

// The steam timer's tick: the plain sauna again. The whisk timer's tick: the whisk goes away.
void SteamTimerTick();
void WhiskTimerTick();

// The gauge needle's angle in degrees for a heat: -(2 * heat) - 45, worked out in 16 bits (a heat
// whose double overflows is fatal, as any 16-bit overflow is).
double NeedleAngle(Int16 temperature);

// A level's point target, which its points must pass: level * 20 + 50, worked out in 16 bits.
Int16 TargetOf(Int16 level);

// The sauna frame, with the needle at the given angle in degrees.
void DrawScene(double needleAngle);

// One tick of the swim.
void SwimTick();

}  // namespace kv::mGame
