// Kiuvola 2004: tend the sauna. The window raises the events, and the game runs what each asks.
#include "game/game.h"
#include "platform/system.h"
#include "window/fgame.h"

int main() {
  kv::platform::ReportUnhandledFailures();
  for (;;) {
    switch (kv::fGame::NextEvent()) {
      case kv::fGame::Event::Load: kv::mGame::StartGame(); break;
      case kv::fGame::Event::MainTick: kv::mGame::GameTick(); break;
      case kv::fGame::Event::Timer1Tick: kv::mGame::SteamTimerTick(); break;
      case kv::fGame::Event::Timer2Tick: kv::mGame::WhiskTimerTick(); break;
      case kv::fGame::Event::Closed: return 0;
    }
  }
}
