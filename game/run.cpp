// What the game runs for each of the window's events.
#include "game/game.h"

namespace kv::mGame {

bool Run(fGame::Event event) {
  switch (event) {
    case fGame::Event::Load:
      StartGame();
      break;
    case fGame::Event::main:
      GameTick();
      break;
    case fGame::Event::Timer1:
      SteamTimerTick();
      break;
    case fGame::Event::Timer2:
      WhiskTimerTick();
      break;
    case fGame::Event::NewGame:
      NewGame();
      break;
    case fGame::Event::Closed:
      return false;
  }
  return true;
}

}  // namespace kv::mGame
