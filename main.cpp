// Kiuvola 2004: tend the sauna. The options say how to run; the play layer runs the game's life.
#include <cstdio>
#include <optional>
#include <string>

#include "app/options.h"
#include "app/settings.h"
#include "language/language.h"
#include "platform/demofile.h"
#include "platform/system.h"
#include "play/demo.h"
#include "play/play.h"
#include "play/scores.h"

namespace {

// A file named on the command line that cannot be used: one line, and exit status 2.
int BadFile(const std::string& path, const std::string& what) {
  std::fprintf(stderr, "kiuvola2004: %s: %s\n", kv::language::Printable(path).c_str(),
               what.c_str());
  return 2;
}

std::optional<std::string> settingsFile;  // none: F11 and M keep nothing
kv::app::Options kept;                    // the choices as the settings file holds them

// F11 and M: what the player changed, written back to the settings file, each option that the
// table says they keep.
void KeepChanges(const kv::play::Setup& now) {
  if (!settingsFile) return;
  kv::app::Options changed = kept;
  static_cast<kv::play::Setup&>(changed) = now;
  for (const kv::app::Option& option : kv::app::kOptions) {
    if (!option.kept || changed.*option.flag == kept.*option.flag) continue;
    const std::string name(option.name);
    const kv::Result<std::string> stored =
        kv::app::StoreSetting(*settingsFile, name, changed.*option.flag ? "true" : "false");
    if (!stored) {
      std::fprintf(stderr,
                   kv::language::CommandText("kiuvola2004: cannot keep the setting '%s': %s\n"),
                   name.c_str(), stored.error().c_str());
    } else if (!stored->empty()) {
      std::fprintf(stderr, kv::language::CommandText("kiuvola2004: the setting '%s' is %s\n"),
                   name.c_str(), stored->c_str());
    }
  }
  kept = changed;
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
  if (!command.options.noConfig) settingsFile = kv::app::SettingsPath();
  if (settingsFile) {
    kv::app::Options fromFile;
    for (const std::string& problem : kv::app::LoadSettings(*settingsFile, fromFile)) {
      std::fprintf(stderr, "kiuvola2004: %s\n", problem.c_str());
    }
    command = kv::app::ParseCommandLine(argc, argv, fromFile);
  }
  kv::app::Options o = command.options;

  // A demo to replay is checked before any window, and read as it plays.
  const std::string& replay = o.play.empty() ? o.timedemo : o.play;
  if (!replay.empty()) {
    kv::platform::CatchStopSignals();  // 130 or 143 for SIGINT or SIGTERM, at any moment
    kv::Result<kv::demo::DemoReader> demo = kv::demo::DemoReader::Open(replay);
    if (!demo) return BadFile(replay, demo.error());
    if (!demo->cut().empty()) {
      std::fprintf(
          stderr,
          kv::language::CommandText("kiuvola2004: %s: %s; it plays up to there (%zu ticks)\n"),
          kv::language::Printable(replay).c_str(), demo->cut().c_str(), demo->ticks());
    }
    if (kv::platform::StopSignal() != 0) return 128 + kv::platform::StopSignal();
    if (!o.speedGiven) o.speed = demo->header().speed;
    kv::demo::Replay(std::move(*demo),
                     o.play.empty() ? kv::demo::Mode::Time : kv::demo::Mode::Play);
  }
  if (!o.record.empty()) {
    if (const kv::Result<void> opened = kv::platform::OpenRecording(o.record); !opened)
      return BadFile(o.record,
                     kv::language::Format(kv::language::CommandText("cannot record a demo: %s"),
                                          opened.error().c_str()));
    kv::demo::BeginRun(o.speed);
  }

  kept = o;
  kv::platform::ReportUnhandledFailures();
  kv::play::Run(o, KeepChanges);
  kv::platform::CloseRecording();
  if (kv::platform::StopSignal() != 0) return 128 + kv::platform::StopSignal();
  // The demo's failure has been said; the run that made it ends with 1.
  return kv::platform::RecordingComplete() ? 0 : 1;
}
