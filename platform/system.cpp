#include "platform/system.h"

#include <SDL.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <string>

#include "language/language.h"
#include "platform/demofile.h"
#include "platform/handles.h"
#include "platform/report.h"
#include "platform/window_state.h"

namespace kv::platform {

namespace {

std::string programName = KIUVOLA_PROGRAM;
std::string reportTitle = KIUVOLA_PROGRAM;

std::string FolderOf(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  // The root folder is the empty string, so that folder + "/name" is still a plain path.
  return path.substr(0, slash);
}

std::string FindProgramFolder() {
  // realpath answers an absolute path, so its folder is found even when that is the root.
  if (char* real = realpath("/proc/self/exe", nullptr)) {
    std::string folder = FolderOf(real);
    std::free(real);
    return folder;
  }
  if (const SdlStringPtr base{SDL_GetBasePath()}) {
    std::string folder = base.get();
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (!folder.empty()) return folder == "/" ? std::string() : folder;
  }
  Fatal(language::CommandText("Cannot find the program's folder"));
}

// Every failure ends here. A failure while reporting one (from the message box, or from SDL
// shutting down) must not report again or loop: the first report stands.
[[noreturn]] void End(std::string_view kind, std::string_view error, bool onScreen) {
  static bool reporting = false;
  if (reporting) std::_Exit(1);
  reporting = true;
  FlushRecording();  // a demo being recorded replays up to the failure

  // One line, whatever the error text holds.
  std::string line = programName + ": ";
  line += kind;
  line += ": ";
  for (char c : error) line.push_back(c == '\n' || c == '\r' ? ' ' : c);
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);

  if (onScreen && DisplayOpen()) {
    const std::string text =
        language::CommandText("Run-time error:") + std::string("\n\n") + std::string(error);
    // SDL's box needs the X server's core fonts, which many desktops no longer have.
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, reportTitle.c_str(), text.c_str(),
                                 GameWindowHandle()) != 0) {
      ShowReportWindow(reportTitle.c_str(), text);
    }
  }
  SDL_Quit();
  std::_Exit(1);
}

void OnTerminate() {
  std::string what = language::CommandText("Unexpected error");
  if (const std::exception_ptr failure = std::current_exception()) {
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      what += std::string(": ") + e.what();
    } catch (...) {
    }
  }
  End(language::CommandText("run-time error"), what, true);
}

}  // namespace

[[noreturn]] void Fatal(std::string_view error) {
  End(language::CommandText("run-time error"), error, true);
}

void SetProgramNames(std::string_view program, std::string_view title) {
  programName = program;
  reportTitle = title;
}

[[noreturn]] void NoDisplay(std::string_view why) {
  End(language::CommandText("no display"), why, false);
}

void Note(std::string_view line) {
  const std::string text = programName + ": note: " + std::string(line) + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void ReportUnhandledFailures() { std::set_terminate(OnTerminate); }

const std::string& ProgramFolder() {
  static const std::string folder = FindProgramFolder();
  return folder;
}

float TimeOfDay() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  // A leap second (tm_sec 60) counts as the day's last second.
  const int seconds = local.tm_hour * 3600 + local.tm_min * 60 + std::min(local.tm_sec, 59);
  float time = static_cast<float>(seconds + static_cast<double>(now.tv_nsec) / 1e9);
  // Near midnight a float rounds 86399.998 up to 86400, which is already tomorrow's 0.
  if (time >= 86400.0f) time = std::nextafter(86400.0f, 0.0f);
  return time;
}

bool stopsCaught = false;

namespace {
volatile std::sig_atomic_t stopSignal = 0;
extern "C" void OnStopSignal(int signal) { stopSignal = signal; }
}  // namespace

void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a wait in progress ends, and the flag is looked at
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  stopsCaught = true;
}

int StopSignal() { return stopSignal; }

Millis MonotonicMillis() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<Millis>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace kv::platform
