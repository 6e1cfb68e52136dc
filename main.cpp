// Kiuvola 2004: tend the sauna. The window raises the events, and the game runs what each asks.
#include <cstdio>
#include <string>

#include "app/options.h"
#include "game/game.h"
#include "platform/demofile.h"
#include "platform/system.h"
#include "window/demo.h"
#include "window/fgame.h"
#include "window/scores.h"

namespace {

// A file named on the command line that cannot be used: one line, and exit status 2.
int BadFile(const std::string& path, const std::string& what) {
  std::fprintf(stderr, "kiuvola2004: %s: %s\n", path.c_str(), what.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // The command line first: --help, --version and a bad option end the program before any window.
  const kv::app::CommandLine command = kv::app::ParseCommandLine(argc, argv);
  if (command.exitStatus) {
    std::fputs(command.output.c_str(), stdout);
    if (!command.error.empty()) std::fprintf(stderr, "%s\n", command.error.c_str());
    return std::fflush(stdout) == 0 ? *command.exitStatus : 1;
  }

  kv::app::Options o = command.options;
  if (o.scores) return kv::scores::PrintTable(stdout, stderr);

  // A demo to replay is read whole and checked before any window.
  const std::string& replay = o.play.empty() ? o.timedemo : o.play;
  if (!replay.empty()) {
    kv::platform::Demo demo;
    std::string error;
    if (!kv::platform::ReadDemo(replay, demo, error)) return BadFile(replay, error);
    if (!demo.cut.empty()) {
      std::fprintf(stderr, "kiuvola2004: %s: %s; it plays up to there (%zu ticks)\n",
                   replay.c_str(), demo.cut.c_str(), demo.ticks);
    }
    if (!o.speedGiven) o.speed = demo.header.speed;
    kv::demo::Replay(std::move(demo), o.play.empty() ? kv::demo::Mode::Time : kv::demo::Mode::Play);
  }
  if (!o.record.empty()) {
    std::string error;
    if (!kv::platform::OpenRecording(o.record, error))
      return BadFile(o.record, "cannot record a demo: " + error);
    kv::demo::BeginRun(o.speed);
  }

  kv::fGame::Configure(
      kv::fGame::Settings{o.scale, o.speed, o.fullscreen, o.paused, o.pauseUnfocused});

  kv::platform::ReportUnhandledFailures();
  while (kv::mGame::Run(kv::fGame::NextEvent())) {
  }
  kv::platform::CloseRecording();
  return 0;
}
