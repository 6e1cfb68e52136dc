// Where the game stands against the best scores: the best at its speed, read once as a game
// begins and never in a tick, a lost game's entry in the table, and the status made of them.
#include <ctime>

#include "game/game.h"
#include "game/score.h"
#include "platform/system.h"
#include "play/demo.h"
#include "play/life.h"
#include "play/pad.h"
#include "play/play.h"
#include "play/scores.h"

namespace kv::play {

namespace {

std::optional<scores::Best> known;   // the table's best at the speed as the game began
std::optional<scores::Entry> entry;  // what the lost game made of the table

}  // namespace

namespace standing {

void Begin(int speed) {
  entry.reset();
  known = scores::BestAt(speed);
}

void Enter(int speed) {
  scores::Game game;
  game.points = mGame::GameScore();
  game.level = mGame::State.Level.Value();
  game.ticks = mGame::GameTicks();
  game.speed = speed;
  // A game that scored nothing is no score: it goes into no table, and is never a record.
  if (game.points > 0) {
    // While another game holds the table's lock, the window keeps answering; closing it gives
    // up.
    entry = scores::EnterGame(game, demo::GameDemo(), std::time(nullptr), stderr,
                              [] { return !platform::QuitAsked(); });
  }
  demo::EndGame();
}

}  // namespace standing

Status StatusNow() {
  const mGame::GameState& s = mGame::State;
  const Setup& chosen = Chosen();
  Status status;
  status.state = Now();
  status.muted = chosen.mute;
  status.points = s.Points.Value();
  status.level = s.Level.Value();
  status.target = mGame::TargetOf(s.Level).Value();
  status.total = mGame::GameScore();
  if (entry) {
    // The table as the entry left it; an entry that failed knows no best.
    status.bestKnown = entry->tableKept;
    if (entry->tableKept) status.best = entry->best;
    status.record = entry->tableKept && entry->record;
  } else if (known) {
    status.bestKnown = true;
    status.best = known->points;
  }
  status.cause = mGame::LossCause();
  status.fullScreen = fGame::FullScreen();
  status.lossPanel = chosen.lossPanel;
  if (pads::Connected()) status.pad = pads::CurrentLayout();
  return status;
}

}  // namespace kv::play
