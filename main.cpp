// Kiuvola 2004: tend the sauna. The window raises the events, and the game runs what each asks.
#include <cstdio>

#include "app/options.h"
#include "game/game.h"
#include "platform/system.h"
#include "window/fgame.h"

int main(int argc, char** argv) {
  // The command line first: --help, --version and a bad option end the program before any window.
  const kv::app::CommandLine command = kv::app::ParseCommandLine(argc, argv);
  if (command.exitStatus) {
    std::fputs(command.output.c_str(), stdout);
    if (!command.error.empty()) std::fprintf(stderr, "%s\n", command.error.c_str());
    return std::fflush(stdout) == 0 ? *command.exitStatus : 1;
  }

  const kv::app::Options& o = command.options;
  kv::fGame::Configure(
      kv::fGame::Settings{o.scale, o.speed, o.fullscreen, o.paused, o.pauseUnfocused});

  kv::platform::ReportUnhandledFailures();
  while (kv::mGame::Run(kv::fGame::NextEvent())) {
  }
  return 0;
}
