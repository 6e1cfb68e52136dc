#include "platform/system.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/video.h"

namespace kv::platform {

namespace {

// A message box needs a real display; on the headless drivers it would fail or, worse, wait.
bool RealDisplayOpen() {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::strcmp(driver, "dummy") != 0 &&
         std::strcmp(driver, "offscreen") != 0;
}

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
  if (char* base = SDL_GetBasePath()) {
    std::string folder = base;
    SDL_free(base);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (!folder.empty()) return folder == "/" ? std::string() : folder;
  }
  Fatal("Cannot find the program's folder");
}

}  // namespace

[[noreturn]] void Fatal(std::string_view error) {
  // A failure while reporting a failure (from the message box, or from SDL shutting down) must
  // not report again or loop: the first report stands.
  static std::atomic<bool> reporting{false};
  if (reporting.exchange(true)) std::_Exit(1);

  // One line, whatever the error text holds.
  std::string line = "kiuvola2004: run-time error: ";
  for (char c : error) line.push_back(c == '\n' || c == '\r' ? ' ' : c);
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);

  if (RealDisplayOpen()) {
    const std::string text = "Run-time error:\n\n" + std::string(error);
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Kiuvola 2004", text.c_str(),
                             GameWindowHandle());
  }
  SDL_Quit();
  std::_Exit(1);
}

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

Millis MonotonicMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace kv::platform
