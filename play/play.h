// A game's life, from its start to its window's close: play, the pauses, the loss and its score,
// a new game, a replay and its end, the timed replay, and the player's choices kept. The rules
// below run what each event asks; this layer answers the window's events and, after each event
// the rules ran, what it made of the game.
#pragma once

#include <optional>

#include "platform/video.h"
#include "play/setup.h"
#include "play/state.h"
#include "play/status.h"
#include "window/fgame.h"

namespace kv::play {

// F11 and M changed the player's choices: now holds them, to be kept.
using Keep = void (*)(const Setup& now);

// A new run, everything as at a start: the window as the setup asks (not yet opened), live or
// the replay that play/demo.h was given. keep, if any, is told of F11 and M.
void Start(const Setup& setup, Keep keep = nullptr);

// Runs the event: the rules, then what the game's life makes of what they did (the first tick's
// hold, a loss and its score, the game's own close). False once the window has closed.
bool Handle(fGame::Event event);

// Start, then every event, until the window closes.
void Run(const Setup& setup, Keep keep = nullptr);

// The window's wiring calls these (fGame::Program): a platform event answered, and what runs
// before each wait (the sound's rest, a replay's next event).
std::optional<fGame::Event> Answer(const platform::Event& event);
std::optional<fGame::Event> Between();
// In a replay paced by the clock, the demo's next event that the clock has let through, if any:
// a main tick of the clock lets the demo's events through up to its next main tick.
std::optional<fGame::Event> Replayed();

State Now();
Status StatusNow();
// The player's choices as they stand: the setup, with F11's and M's changes.
const Setup& Chosen();
// Paused, or lost: no tick that runs can change what is heard.
bool Resting();

}  // namespace kv::play
