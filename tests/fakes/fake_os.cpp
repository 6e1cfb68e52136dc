#include "fakes/fake_os.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/demofile.h"
#include "platform/random.h"
#include "platform/system.h"
#include "platform/video.h"

namespace kv::fake {

Os os;

void Reset() { os = Os{}; }

}  // namespace kv::fake

namespace kv::platform {

using fake::os;

[[noreturn]] void Fatal(std::string_view error) {
  FlushRecording();
  std::fprintf(stderr, "kiuvola2004: run-time error: %.*s\n", static_cast<int>(error.size()),
               error.data());
  std::fflush(stderr);
  std::_Exit(1);
}

void SetProgramNames(std::string_view program, std::string_view title) {
  os.programName = program;
  os.reportTitle = title;
}

const std::string& ProgramFolder() { return os.programFolder; }
float TimeOfDay() { return os.timeOfDay; }
Millis MonotonicMillis() { return os.monotonic; }

namespace {
std::uint64_t seeded = 0;
}  // namespace

// The real generator's own steps (platform/random.cpp), so that a game recorded by the real
// game draws here what it drew there.
void Randomize(float seed) {
  os.seeds.push_back(seed);
  seeded = std::bit_cast<std::uint32_t>(seed) * 0x2545F4914F6CDD1DULL;
}

float Rnd() {
  ++os.drawsTaken;
  if (os.drawsFromSeed) {
    std::uint64_t z = (seeded += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return static_cast<float>((z ^ (z >> 31)) >> 40) * (1.0f / 16777216.0f);
  }
  if (os.draws.empty()) return os.drawWhenEmpty;
  const float draw = os.draws.front();
  os.draws.pop_front();
  return draw;
}

MadeWindow CreateGameWindow(const NewWindow& window) {
  os.windowOpen = true;
  os.title = window.title;
  os.wholeOnly = window.wholeOnly;
  return MadeWindow{window.scale, 0, 0};
}
void SetWindowTitle(const char* title) { os.title = title; }
void ShowGameWindow() {}
void CloseGameWindow() { os.windowOpen = false; }
void SetFullScreen(bool on) { os.fullScreen = on; }
bool FullScreen() { return os.fullScreen; }

void ShowFrame(const Image& client, const Image& content, const Rect& at,
               const std::vector<Rect>& changed) {
  ++os.framesShown;
  if (os.screen.Empty()) os.screen = client;
  bool sent = false;
  for (const Rect& rect : changed) {
    const Rect r = Intersect(Intersect(rect, Rect{0, 0, at.width, at.height}), content.Bounds());
    for (int y = r.y; y < r.y + r.height; ++y)
      std::copy_n(&content.At(r.x, y), r.width, &os.screen.At(at.x + r.x, at.y + y));
    sent = sent || !r.Empty();
  }
  os.framesSent += sent;
}
void ShowPanel(const Image* panel, const Rect& at) {
  ++os.panelsShown;
  os.panel = panel != nullptr ? *panel : Image{};
  os.panelAt = panel != nullptr ? at : Rect{};
}
Event WaitEvent(TimerId) { return Event{EventKind::Close}; }
void DropTakenTick() {}

}  // namespace kv::platform
