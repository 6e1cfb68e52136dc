// Kiuvola 2004: tend the sauna. The window raises the events, and the game runs what each asks.
#include <cstdio>
#include <string>
#include <tuple>

#include "app/options.h"
#include "app/settings.h"
#include "game/game.h"
#include "language/language.h"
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

// F11 and M: what the player changed, written back to the settings file.
void KeepChanges(const std::string& file, kv::fGame::Settings& kept) {
  const kv::fGame::Settings& now = kv::fGame::settings;
  if (file.empty() || (now.fullscreen == kept.fullscreen && now.mute == kept.mute)) return;
  for (const auto& [name, was, is] : {std::tuple{"fullscreen", kept.fullscreen, now.fullscreen},
                                      std::tuple{"mute", kept.mute, now.mute}}) {
    if (was == is) continue;
    const kv::Result<std::string> kept = kv::app::StoreSetting(file, name, is ? "true" : "false");
    if (!kept) {
      std::fprintf(stderr,
                   kv::language::CommandText("kiuvola2004: cannot keep the setting '%s': %s\n"),
                   name, kept.error().c_str());
    } else if (!kept->empty()) {
      std::fprintf(stderr, kv::language::CommandText("kiuvola2004: the setting '%s' is %s\n"), name,
                   kept->c_str());
    }
  }
  kept = now;
}

}  // namespace

int main(int argc, char** argv) {
  // The player's language, before anything is said and before any thread.
  kv::language::Start(kv::platform::ProgramFolder());

  // The command line first: --help, --version and a bad option end the program before any window.
  kv::app::CommandLine command = kv::app::ParseCommandLine(argc, argv);
  if (command.exitStatus) {
    std::fputs(command.output.c_str(), stdout);
    if (!command.error.empty()) std::fprintf(stderr, "%s\n", command.error.c_str());
    return std::fflush(stdout) == 0 ? *command.exitStatus : 1;
  }

  if (command.options.scores) return kv::scores::PrintTable(stdout, stderr);

  // Then the settings file, each bad line named on stderr; the command line wins over it.
  const std::string file = command.options.noConfig ? std::string() : kv::app::SettingsPath();
  if (!file.empty()) {
    kv::app::Options fromFile;
    for (const std::string& problem : kv::app::LoadSettings(file, fromFile)) {
      std::fprintf(stderr, "kiuvola2004: %s\n", problem.c_str());
    }
    command = kv::app::ParseCommandLine(argc, argv, fromFile);
  }
  kv::app::Options o = command.options;

  // A demo to replay is checked before any window, and read as it plays.
  const std::string& replay = o.play.empty() ? o.timedemo : o.play;
  if (!replay.empty()) {
    kv::platform::CatchStopSignals();  // 130 or 143 for SIGINT or SIGTERM, at any moment
    kv::Result<kv::platform::DemoFile> demo = kv::platform::DemoFile::Open(replay);
    if (!demo) return BadFile(replay, demo.error());
    if (!demo->cut().empty()) {
      std::fprintf(
          stderr,
          kv::language::CommandText("kiuvola2004: %s: %s; it plays up to there (%zu ticks)\n"),
          replay.c_str(), demo->cut().c_str(), demo->ticks());
    }
    if (kv::platform::StopSignal() != 0) return 128 + kv::platform::StopSignal();
    if (!o.speedGiven) o.speed = demo->header().speed;
    kv::demo::Replay(std::move(*demo),
                     o.play.empty() ? kv::demo::Mode::Time : kv::demo::Mode::Play);
  }
  if (!o.record.empty()) {
    std::string error;
    if (!kv::platform::OpenRecording(o.record, error))
      return BadFile(o.record,
                     kv::language::Format(kv::language::CommandText("cannot record a demo: %s"),
                                          error.c_str()));
    kv::demo::BeginRun(o.speed);
  }

  kv::fGame::Settings wanted{o.scale,          o.speed, o.fullscreen,   o.paused,
                             o.pauseUnfocused, o.mute,  o.integerScale, o.pad};
  for (std::size_t key = 0; key < o.padButtons.size(); ++key) {
    if (o.padButtons[key]) wanted.padLayout.keys[key] = o.padButtons[key];
  }
  kv::fGame::Configure(wanted);
  kv::fGame::Settings kept = kv::fGame::settings;

  kv::platform::ReportUnhandledFailures();
  for (;;) {
    const kv::fGame::Event event = kv::fGame::NextEvent();
    if (event == kv::fGame::Event::SettingChanged) KeepChanges(file, kept);
    if (!kv::mGame::Run(event)) break;
  }
  kv::platform::CloseRecording();
  if (kv::platform::StopSignal() != 0) return 128 + kv::platform::StopSignal();
  // The demo's failure has been said; the run that made it ends with 1.
  return kv::platform::RecordingComplete() ? 0 : 1;
}
