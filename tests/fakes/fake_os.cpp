/*
 * Answers the platform's calls from one global record, `os`, which tests script beforehand and
 * read afterwards. Window, pad, clock and random calls read or change its fields, and Reset puts a
 * fresh one in place between tests. A frame goes through ShowFrame either straight to `os.screen`
 * or, when the compositor has buffers, through GiveCompositor, which copies it into a buffer
 * first. Time moves only when something sets `os.monotonic`, so buffer releases depend on the test
 * advancing it.
 */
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

namespace {

Os::Pad* FindPad(int id) {
  for (Os::Pad& pad : os.pads) {
    if (pad.id == id) return &pad;
  }
  return nullptr;
}

platform::Event PadEvent(platform::EventKind kind, int id) {
  platform::Event event{kind};
  event.pad = id;
  return event;
}

}  // namespace

std::optional<platform::Event> PlugPad(int id) {
  // Before StartPads, or for an id already connected, nothing is added and no event is given, so
  // ids stay unique in the list.
  if (!os.padsStarted || FindPad(id) != nullptr) return std::nullopt;
  os.pads.push_back(Os::Pad{id, {}});
  return PadEvent(platform::EventKind::PadAdded, id);
}

std::optional<platform::Event> UnplugPad(int id) {
  if (FindPad(id) == nullptr) return std::nullopt;
  // The buttons the pad held go with it; plugged in again, it starts with none down.
  std::erase_if(os.pads, [id](const Os::Pad& pad) { return pad.id == id; });
  return PadEvent(platform::EventKind::PadRemoved, id);
}

std::optional<platform::Event> PadButton(int id, platform::Button button, bool down) {
  Os::Pad* pad = FindPad(id);
  if (pad == nullptr) return std::nullopt;
  const bool was = std::find(pad->down.begin(), pad->down.end(), button) != pad->down.end();
  if (was == down) return std::nullopt;  // SDL reports changes only
  if (down) {
    pad->down.push_back(button);
  } else {
    std::erase(pad->down, button);
  }
  platform::Event event = PadEvent(platform::EventKind::PadButton, id);
  event.button = button;
  event.on = down;
  return event;
}

}  // namespace kv::fake

namespace kv::platform {

using fake::os;

[[noreturn]] void Fatal(std::string_view error) {
  // The recording is flushed by hand because _Exit runs no destructors or exit handlers and need
  // not flush open streams. The message is printed with its length, since a string_view need not
  // end in a null.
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
// Kept outside Os, so Reset leaves it alone: the seeded draws follow from the last Randomize.
std::uint64_t seeded = 0;
}  // namespace

// The real generator's own steps (platform/random.cpp), so that a game recorded by the real
// game draws here what it drew there.
void Randomize(float seed) {
  os.seeds.push_back(seed);
  // The seed's bit pattern counts, not its rounded value, so two floats that differ in the last
  // bit start different sequences.
  seeded = std::bit_cast<std::uint32_t>(seed) * 0x2545F4914F6CDD1DULL;
}

float Rnd() {
  ++os.drawsTaken;
  if (os.drawsFromSeed) {
    std::uint64_t z = (seeded += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    // The shift by 40 leaves the top 24 bits, which a float holds exactly. The result runs from 0
    // to 16777215/16777216, so it never reaches 1.
    return static_cast<float>((z ^ (z >> 31)) >> 40) * (1.0f / 16777216.0f);
  }
  // An empty script is no error: the fixed answer is given as often as asked, and drawsTaken still
  // counts it.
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
    // Cut twice, so that neither the drawing area nor the image is overrun: with both 800 wide, a
    // rectangle at x 790 of width 20 keeps 10 columns. The screen itself is not checked, so `at`
    // must lie within it.
    const Rect r = Intersect(Intersect(rect, Rect{0, 0, at.width, at.height}), image.Bounds());
    for (int y = r.y; y < r.y + r.height; ++y)
      std::copy_n(&image.At(r.x, y), r.width, &os.screen.At(at.x + r.x, at.y + y));
    sent = sent || !r.Empty();
  }
  return sent;
}

// The frame into a buffer the compositor has released, and the buffer to it; skipped, its changes
// kept, where it holds them all.
void GiveCompositor(const Image& content, const Rect& at, const std::vector<Rect>& changed) {
  fake::Compositor& c = os.compositor;
  const Rect area{0, 0, std::min(at.width, content.width), std::min(at.height, content.height)};
  // A new size makes the old buffers useless: the book, the pixels and the release times start
  // over together, as all three go by the same buffer index.
  if (c.book.width != area.width || c.book.height != area.height) {
    ResetBuffers(c.book, c.buffers, area.width, area.height);
    c.memory.assign(static_cast<std::size_t>(c.buffers), MakeImage(area.width, area.height, 0));
    c.heldTill.assign(static_cast<std::size_t>(c.buffers), -1);
  }
  for (int i = 0; i < c.buffers; ++i) {
    Millis& till = c.heldTill[static_cast<std::size_t>(i)];
    // -1 marks a buffer nobody holds. One committed at 100 with releaseAfter 25 is held till 125
    // and is free for a frame at 125 itself.
    if (till >= 0 && till <= os.monotonic) {
      till = -1;
      ReleaseBuffer(c.book, i);
    }
  }
  // Read before the book moves on: the catch-up below copies from the buffer that was newest until
  // this frame.
  const int newest = c.book.newest;
  const NextFrame next = BeginFrame(c.book, changed);
  if (next.buffer < 0) {
    ++c.skipped;
    return;
  }
  Image& into = c.memory[static_cast<std::size_t>(next.buffer)];
  auto copy = [&](const Image& from, const Rect& rect) {
    const Rect r = Intersect(rect, area);
    for (int y = r.y; y < r.y + r.height; ++y)
      std::copy_n(&from.At(r.x, y), r.width, &into.At(r.x, y));
  };
  // Older pixels first, then the new drawing over them; the other way round, the catch-up could
  // cover fresh changes with the last frame's pixels.
  for (const Rect& r : next.catchUp) copy(c.memory[static_cast<std::size_t>(newest)], r);
  // The book's list is used, not the caller's, since it can also carry the changes of skipped
  // frames.
  const std::vector<Rect> drawn = next.whole ? std::vector<Rect>{area} : next.changed;
  for (const Rect& r : drawn) copy(content, r);
  CommitBuffer(c.book, next.buffer, drawn);
  c.heldTill[static_cast<std::size_t>(next.buffer)] = os.monotonic + c.releaseAfter;
  c.commits.push_back(os.monotonic);
  // Compares the whole buffer with the content, so a change that the book lost is counted even if
  // it lies outside this frame's rectangles.
  bool newestShown = true;
  for (int y = 0; y < area.height && newestShown; ++y)
    newestShown = std::equal(&into.At(0, y), &into.At(0, y) + area.width, &content.At(0, y));
  c.stale += newestShown ? 0 : 1;
  Put(into, at, {area});
  ++os.framesSent;
}

}  // namespace

void ShowFrame(const Image& client, const Image& content, const Rect& at,
               const std::vector<Rect>& changed, const Picture& newBackground) {
  ++os.framesShown;
  // The first frame lays down the whole client area, borders included; later ones change only the
  // part at `at`, and Put needs these pixels to write into.
  if (os.screen.Empty()) os.screen = client;
  if (newBackground) os.newBackgrounds.push_back(newBackground);
  // A negative place means not held, so a picture the server still has is not uploaded or counted
  // again.
  if (os.serverPictures && newBackground && HeldPlace(os.held, newBackground) < 0) {
    Hold(os.held, PlaceForNew(os.held), newBackground);
    ++os.pictureUploads;
  }
  if (os.compositor.buffers > 0) {
    // GiveCompositor counts framesSent itself, and a skipped frame must not count.
    GiveCompositor(content, at, changed);
    return;
  }
  // What the server put of a backdrop counts with the rest of the frame.
  os.framesSent += Put(content, at, changed) || !os.plainOwed.empty();
}
bool ShowBackdrop(const Rect& at, const Backdrop& backdrop) {
  // As a server holding the picture puts it: from the picture itself, before the frame.
  const int place = os.serverPictures ? HeldPlace(os.held, backdrop.picture) : -1;
  if (place >= 0) NoteShown(os.held, place);
  // False means nothing was put on the screen: no one holds the picture, there is none, or no
  // frame has filled the screen yet.
  if ((!os.holdsPictures && place < 0) || !backdrop.picture || os.screen.Empty()) return false;
  Put(*backdrop.picture, at, backdrop.plain);
  // Owed until CatchUpFrame compares these parts with the window's own copy; meanwhile they make
  // ShowFrame count the frame as sent.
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
  // Null takes the panel away, leaving an empty image, which is how a test tells that none is
  // shown.
  os.panel = panel != nullptr ? *panel : Image{};
  os.panelAt = panel != nullptr ? at : Rect{};
}
// Answers a close at once, so a loop that ends on a close cannot hang a test.
Event WaitEvent(TimerId) { return Event{EventKind::Close}; }
bool QuitAsked() { return os.quitAsked; }
void DropTakenTick() {}
void WakeAt(std::optional<Millis> at) { os.wakeAt = at; }

void StartPads() { os.padsStarted = true; }
void StopPads() {
  // Connected pads are forgotten as well, so after another StartPads each must be plugged in
  // again.
  os.padsStarted = false;
  os.pads.clear();
}
bool PadConnected() { return !os.pads.empty(); }

}  // namespace kv::platform
