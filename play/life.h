// Between the play layer's own files: the command that moves the state, and the replay's part.
#pragma once

#include <optional>

#include "play/state.h"
#include "window/fgame.h"

namespace kv::play {

// Moves the state by the table, and does the step's action; answers an event for the rules to
// run, if the action has one.
std::optional<fGame::Event> Obey(Command command);
// The window's part of a new game: as at the start, the clock running again.
void StartOver();
// A pad's event (play/pad.h): its buttons go to the key state, and Start and Back, or the two
// held, obey as P, F2 and Ctrl+Q; the pause panel follows a pad that came or went.
std::optional<fGame::Event> AnswerPad(const platform::Event& event);
// The title and the panel, as the status now says.
void Show();

namespace standing {

// A game begins at the speed: the last one's entry forgotten, and the best at the speed read
// from the table, once, without waiting on its lock.
void Begin(int speed);
// The lost game goes into the best scores at the speed, unless it scored nothing.
void Enter(int speed);

}  // namespace standing

namespace replay {

// A new run: nothing let through, nothing timed.
void Reset();
// A main tick of the clock: it lets the demo's events through up to its next main tick.
void LetThrough();
// --timedemo: the demo's next event, with no clock; none at its end.
std::optional<fGame::Event> Timed();
// The demo's end: a replay keeps its last frame; a timed one reports what it timed, and closes.
void End();
// A replay stopped before its end (a signal, the close box, Ctrl+Q): a timed one reports what it
// timed so far, marked as cut short.
void Stopped();

}  // namespace replay
}  // namespace kv::play
