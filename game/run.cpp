// What the game runs for each of the window's events.
#include "game/game.h"

namespace kv::mGame {

bool Run(fGame::Event event) {
  switch (event) {
    case fGame::Event::Load:
      StartGame();
      break;
    case fGame::Event::MainTick:
      GameTick();
      break;
    case fGame::Event::Timer1Tick:
      SteamTimerTick();
      break;
    case fGame::Event::Timer2Tick:
      WhiskTimerTick();
      break;
    case fGame::Event::NewGame:
      NewGame();
      break;
    case fGame::Event::SettingChanged:  // the program keeps it; nothing of the game's
      break;
    case fGame::Event::Closed:
      return false;
  }
  return true;
}

}  // namespace kv::mGame
