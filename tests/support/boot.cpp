#include "support/boot.h"

#include "fakes/fake_os.h"
#include "game/game.h"
#include "platform/input.h"

namespace kv::test {

void BootGame(const std::string& folder, const fGame::Settings& settings, bool start) {
  fake::Reset();
  fake::os.programFolder = folder;
  platform::ReleaseAllKeys();
  mGame::State = {};
  fGame::Configure(settings);
  fGame::Create();
  if (start) mGame::StartGame();
}

}  // namespace kv::test
