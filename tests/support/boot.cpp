#include "support/boot.h"

#include <cstdlib>

#include "fakes/fake_os.h"
#include "game/game.h"
#include "platform/input.h"
#include "play/play.h"

namespace kv::test {

void BootGame(const std::string& folder, const play::Setup& setup, bool start) {
  fake::Reset();
  fake::os.programFolder = folder;
  // The scores and demos a lost game keeps, and the settings, go into the test's own folder.
  setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
  platform::ReleaseAllKeys();
  mGame::State = {};
  play::Start(setup);
  if (start) mGame::StartGame();
}

}  // namespace kv::test
