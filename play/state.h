// A game's life as one explicit state, and what each command does in each state: one table from
// (state, command) to (state, action). Every command key is answered from it; a command that
// means nothing in a state does nothing there.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kv::play {

enum class State : std::uint8_t {
  Opening,       // live, before the first main tick: started with --paused, that tick holds
  Ready,         // live, held by --paused from the first tick until the player first starts
  Playing,       // live, the clock running
  Paused,        // live, held by P (or from the start)
  Unfocused,     // live, held while the window has no keyboard focus (--pause-unfocused)
  Lost,          // live, the game is over: its score is entered, and F2 starts the next
  Replaying,     // a demo, paced by the clock or as fast as it goes
  ReplayPaused,  // a demo held by P
  ReplayEnded,   // a demo played to its end: its last frame stays
  Closed,        // the window has closed: nothing more runs
  Count,
};

enum class Command : std::uint8_t {
  NewGame,      // F2
  Pause,        // P or Pause
  FullScreen,   // F11, Alt+Enter, or the window manager's full screen
  Mute,         // M
  Quit,         // Ctrl+Q or the close box
  Escape,       // the game's own close (Escape in play, or in the demo's run)
  FocusLost,    // with --pause-unfocused only
  FocusGained,  // the same
  FirstTick,    // the first main tick has run
  GameLost,     // the rules report the loss, after the tick that lost it
  DemoEnded,    // the demo has no more events
  Count,
};

enum class Action : std::uint8_t {
  None,
  StartOver,         // a new game: the window's part and the rules'
  ToggleFullScreen,  // kept in the settings file
  ToggleMute,        // the same
  EnterScore,        // the lost game goes into the best scores
  EndReplay,         // the demo's last frame stays; a timed demo reports and closes
  Close,             // the window closes, and the program with it
};

struct Step {
  State next;
  Action action;
  friend constexpr bool operator==(const Step&, const Step&) = default;
};

namespace detail {

constexpr std::size_t kStates = static_cast<std::size_t>(State::Count);
constexpr std::size_t kCommands = static_cast<std::size_t>(Command::Count);
using Table = std::array<std::array<Step, kCommands>, kStates>;

constexpr void Set(Table& t, State s, Command c, Step step) {
  t[static_cast<std::size_t>(s)][static_cast<std::size_t>(c)] = step;
}

constexpr Table MakeTable() {
  using S = State;
  using C = Command;
  using A = Action;
  Table t{};
  // By default a command leaves the state as it is and does nothing, but in every state with a
  // window the full screen, the sound and the way out answer alike.
  for (std::size_t s = 0; s < kStates; ++s)
    for (std::size_t c = 0; c < kCommands; ++c) t[s][c] = Step{static_cast<State>(s), A::None};
  for (State s : {S::Opening, S::Ready, S::Playing, S::Paused, S::Unfocused, S::Lost, S::Replaying,
                  S::ReplayPaused, S::ReplayEnded}) {
    Set(t, s, C::FullScreen, {s, A::ToggleFullScreen});
    Set(t, s, C::Mute, {s, A::ToggleMute});
    Set(t, s, C::Quit, {S::Closed, A::Close});
  }
  // Live play. The game reads Escape itself and closes; F2 starts over from any live state.
  for (State s : {S::Opening, S::Ready, S::Playing, S::Paused, S::Unfocused, S::Lost})
    Set(t, s, C::NewGame, {S::Playing, A::StartOver});
  // The focus still holds the new game.
  Set(t, S::Unfocused, C::NewGame, {S::Unfocused, A::StartOver});
  for (State s : {S::Opening, S::Playing}) {
    Set(t, s, C::Pause, {S::Paused, A::None});
    Set(t, s, C::Escape, {S::Closed, A::Close});
  }
  // Opening, the first tick holds the game anyway, focused or not.
  Set(t, S::Playing, C::FocusLost, {S::Unfocused, A::None});
  Set(t, S::Opening, C::FirstTick, {S::Ready, A::None});
  Set(t, S::Ready, C::Pause, {S::Playing, A::None});
  Set(t, S::Paused, C::Pause, {S::Playing, A::None});
  Set(t, S::Unfocused, C::Pause, {S::Paused, A::None});
  Set(t, S::Unfocused, C::FocusGained, {S::Playing, A::None});
  // A game can be lost on the tick that a hold struck first.
  for (State s : {S::Opening, S::Ready, S::Playing, S::Paused, S::Unfocused})
    Set(t, s, C::GameLost, {S::Lost, A::EnterScore});
  // After a loss only a new game goes on: P has nothing to hold, and the focus nothing to pause.
  // A replay: the demo holds the game's keys and its new games, so F2 does nothing; P holds the
  // replay; the Escape in the demo ends it (the player's is the way out, Quit).
  Set(t, S::Replaying, C::Pause, {S::ReplayPaused, A::None});
  Set(t, S::ReplayPaused, C::Pause, {S::Replaying, A::None});
  Set(t, S::Replaying, C::Escape, {S::ReplayEnded, A::EndReplay});
  Set(t, S::Replaying, C::DemoEnded, {S::ReplayEnded, A::EndReplay});
  return t;
}

inline constexpr Table kTable = MakeTable();

}  // namespace detail

// What the command does in the state.
constexpr Step Next(State state, Command command) {
  return detail::kTable[static_cast<std::size_t>(state)][static_cast<std::size_t>(command)];
}

// The states in which the timers' clock and the sound stand still.
constexpr bool Held(State state) {
  return state == State::Ready || state == State::Paused || state == State::Unfocused ||
         state == State::ReplayPaused;
}
constexpr bool Live(State state) {
  return state == State::Opening || state == State::Ready || state == State::Playing ||
         state == State::Paused || state == State::Unfocused || state == State::Lost;
}

}  // namespace kv::play
