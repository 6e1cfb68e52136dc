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
void CatchStopSignals() {}
int StopSignal() { return os.stopSignal; }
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

namespace {

// Puts the rectangles of image (image coordinates, cut to the drawing area at `at`) on the screen.
bool Put(const Image& image, const Rect& at, const std::vector<Rect>& rects) {
  bool sent = false;
  for (const Rect& rect : rects) {
    const Rect r = Intersect(Intersect(rect, Rect{0, 0, at.width, at.height}), image.Bounds());
    for (int y = r.y; y < r.y + r.height; ++y)
      std::copy_n(&image.At(r.x, y), r.width, &os.screen.At(at.x + r.x, at.y + y));
    sent = sent || !r.Empty();
  }
  return sent;
}

}  // namespace

void ShowFrame(const Image& client, const Image& content, const Rect& at,
               const std::vector<Rect>& changed, const Picture&) {
  ++os.framesShown;
  if (os.screen.Empty()) os.screen = client;
  // What the server put of a backdrop counts with the rest of the frame.
  os.framesSent += Put(content, at, changed) || !os.plainOwed.empty();
}
bool ShowBackdrop(const Rect& at, const Backdrop& backdrop) {
  // As a server holding the picture puts it: from the picture itself, before the frame.
  if (!os.holdsPictures || !backdrop.picture || os.screen.Empty()) return false;
  Put(*backdrop.picture, at, backdrop.plain);
  os.plainOwed = backdrop.plain;
  return true;
}
void CatchUpFrame(const Image& content, const Rect& at) {
  // What the window's own copy takes in must be what the screen already shows there.
  for (const Rect& r : os.plainOwed) {
    for (int y = r.y; y < r.y + r.height; ++y) {
      for (int x = r.x; x < r.x + r.width; ++x) {
        if (content.At(x, y) != os.screen.At(at.x + x, at.y + y)) ++os.plainMismatches;
      }
    }
  }
  ++os.catchUps;
  os.plainOwed.clear();
}
void ShowPanel(const Image* panel, const Rect& at) {
  ++os.panelsShown;
  os.panel = panel != nullptr ? *panel : Image{};
  os.panelAt = panel != nullptr ? at : Rect{};
}
Event WaitEvent(TimerId) { return Event{EventKind::Close}; }
bool QuitAsked() { return os.quitAsked; }
void DropTakenTick() {}

}  // namespace kv::platform
