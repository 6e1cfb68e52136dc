// The demos: a run's record of the events that drive it (every main tick's seed and key answers,
// the side timers' ticks, new games, pauses), kept for each game and, with --record, for the
// whole run; and their replay, which takes those events from the demo instead of the clock and
// the keyboard.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/input.h"
#include "play/demo_format.h"

namespace kv::demo {

enum class Mode {
  Live,  // the player plays: everything is recorded
  Play,  // --play: a demo paced by the clock
  Time,  // --timedemo: a demo as fast as it goes
};
Mode CurrentMode();
bool Replaying();  // Play or Time

// Live: a new game's own demo starts (at the start and at every new game), for the recorded speed.
void BeginGame(int speed);
// The game is over: its demo is complete, and nothing more is added to it.
void EndGame();
// The current game's demo: its header and its events so far.
const std::string& GameDemo();
// The header of the run's --record file, once it is open.
void BeginRun(int speed);

// Replays the demo from now on, paced by the clock (Play) or as fast as it goes (Time).
void Replay(Demo demo, Mode mode);
// The same, read from the file as it plays.
void Replay(DemoReader demo, Mode mode);
// The demo's next event, or none at its end. A main tick's seed and keys are what the game's
// tick then reads.
std::optional<DemoEvent> NextPlayed();
std::size_t TicksPlayed();

// The seams. A main tick's random seed: the time of day, recorded; or the demo's. Called once at
// the start of every main tick.
float TickSeed();
// A game key's answer: the keyboard's, recorded; or the demo's.
bool KeyAnswer(platform::Key key);
// A steam or whisk timer tick, a new game, a pause or a resume, recorded while live.
void Note(DemoKind kind);

}  // namespace kv::demo
