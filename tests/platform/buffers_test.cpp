// The compositor's buffers, kept apart from the protocol: against a scripted compositor, no frame
// is drawn in a buffer it holds, and every buffer it is given shows the newest frame whole.
#include "platform/buffers.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kv::platform {
namespace {

constexpr int kWidth = 16;
constexpr int kHeight = 12;

// When the compositor releases a buffer committed at frame `at` (frames are 10 ms apart), given
// the frame at which each buffer was last committed: a frame number, or none for never. Called
// again at every frame, so that a release may wait for a later commit.
using Release =
    std::function<std::optional<int>(int buffer, int at, const std::vector<int>& last, int now)>;

struct Script {
  std::string name;
  int buffers;
  Release release;
  int resizeAt = -1;  // the window's size changes before this frame
};

// The game: a frame of kWidth x kHeight whose pixels change every frame in a few places, each
// frame's pixel the frame's number. The compositor: what it was given, checked as it is given.
struct Window {
  BufferBook book;
  std::vector<Image> memory;   // the buffers' pixels
  std::vector<bool> held;      // by the compositor's own account
  std::vector<int> committed;  // the frame each buffer was last committed at; -1 for none
  Image truth;                 // the game's newest frame
  int skipped = 0;
  int shown = 0;

  void Reset(int count, int width, int height) {
    ResetBuffers(book, count, width, height);
    memory.assign(static_cast<std::size_t>(count), MakeImage(width, height, 0xDEAD));
    held.assign(static_cast<std::size_t>(count), false);
    committed.assign(static_cast<std::size_t>(count), -1);
    truth = MakeImage(width, height, 0x1);
  }

  // Frame n changes a few rectangles, some overlapping the last frame's, and is presented as
  // the window presents it.
  void Frame(int n) {
    std::vector<Rect> changed;
    const Rect a{(n * 3) % truth.width, (n * 5) % truth.height, 3, 2};
    const Rect b{(n * 7) % truth.width, 0, 1, truth.height};
    for (Rect r : {a, b}) {
      r = Intersect(r, truth.Bounds());
      for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) truth.At(x, y) = static_cast<Pixel>(n + 2);
      changed.push_back(r);
    }
    const int newest = book.newest;
    const NextFrame next = BeginFrame(book, changed);
    if (next.buffer < 0) {
      for (bool h : held) ASSERT_TRUE(h) << "frame " << n << " skipped with a buffer free";
      ++skipped;
      return;
    }
    const int i = next.buffer;
    ASSERT_FALSE(held[static_cast<std::size_t>(i)]) << "frame " << n << " drawn in held " << i;
    Image& into = memory[static_cast<std::size_t>(i)];
    for (const Rect& r : next.catchUp) {
      const Image& from = memory[static_cast<std::size_t>(newest)];
      for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) into.At(x, y) = from.At(x, y);
    }
    const std::vector<Rect> draw = next.whole ? std::vector<Rect>{truth.Bounds()} : next.changed;
    for (const Rect& r : draw)
      for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) into.At(x, y) = truth.At(x, y);
    CommitBuffer(book, i, draw);
    held[static_cast<std::size_t>(i)] = true;
    committed[static_cast<std::size_t>(i)] = n;
    ++shown;
    for (int y = 0; y < truth.height; ++y)
      for (int x = 0; x < truth.width; ++x)
        ASSERT_EQ(into.At(x, y), truth.At(x, y))
            << "frame " << n << ", buffer " << i << ": pixel " << x << "," << y;
  }
};

TEST(BufferBookTest, EveryBufferGivenShowsTheNewestFrameAndNoneHeldIsWritten) {
  const Script scripts[] = {
      // As a compositor that copies the frame at once: each buffer back before the next frame.
      {"released at once", 2, [](int, int at, const std::vector<int>&, int) { return at; }},
      // As one that reads a buffer until the next is committed.
      {"released at the next commit", 2,
       [](int buffer, int at, const std::vector<int>& last, int) -> std::optional<int> {
         for (int j = 0; j < static_cast<int>(last.size()); ++j)
           if (j != buffer && last[static_cast<std::size_t>(j)] > at)
             return last[static_cast<std::size_t>(j)];
         return std::nullopt;
       }},
      // 25 ms after its commit, with a frame every 10 ms: two of every three frames go out.
      {"released 25 ms late, two buffers", 2,
       [](int, int at, const std::vector<int>&, int) { return at + 3; }},
      {"released 25 ms late, three buffers", 3,
       [](int, int at, const std::vector<int>&, int) { return at + 3; }},
      // Out of their order: the first buffer is held long, the others come back at once.
      {"released out of order", 3,
       [](int buffer, int at, const std::vector<int>&, int) { return buffer == 0 ? at + 7 : at; }},
      // One kept for good (a compositor that still shows it): the others carry on.
      {"one never released", 3,
       [](int buffer, int at, const std::vector<int>&, int) -> std::optional<int> {
         if (buffer == 1) return std::nullopt;
         return at + 1;
       }},
      // A new size while the compositor holds the old buffers: new ones, drawn whole.
      {"a new size midway", 2, [](int, int at, const std::vector<int>&, int) { return at + 2; },
       20},
  };
  for (const Script& script : scripts) {
    SCOPED_TRACE(script.name);
    Window run;
    run.Reset(script.buffers, kWidth, kHeight);
    for (int n = 0; n < 60; ++n) {
      if (n == script.resizeAt) run.Reset(script.buffers, kWidth + 5, kHeight + 3);
      for (int i = 0; i < script.buffers; ++i) {
        const int at = run.committed[static_cast<std::size_t>(i)];
        if (!run.held[static_cast<std::size_t>(i)] || at < 0) continue;
        const std::optional<int> when = script.release(i, at, run.committed, n);
        if (when && *when <= n) {
          run.held[static_cast<std::size_t>(i)] = false;
          ReleaseBuffer(run.book, i);
        }
      }
      run.Frame(n);
      if (testing::Test::HasFatalFailure()) return;
    }
    EXPECT_GT(run.shown, 30);
  }
}

// Frames skipped while the compositor holds every buffer: the next one that goes out carries all
// their changes, however many, and each buffer catches up on what the others were given.
TEST(BufferBookTest, SkippedFramesAndMissedRectanglesAreCaughtUp) {
  BufferBook book;
  ResetBuffers(book, 2, 100, 100);
  CommitBuffer(book, 0, {Rect{0, 0, 100, 100}});
  EXPECT_EQ(FreeBuffer(book), 1);
  EXPECT_EQ(CatchUp(book, 1), (std::vector<Rect>{Rect{0, 0, 100, 100}}));
  CommitBuffer(book, 1, {Rect{10, 10, 5, 5}});
  EXPECT_EQ(FreeBuffer(book), -1);
  // Many small changes while none is free: kept, merged once there are too many to keep apart.
  for (int i = 0; i < 40; ++i) KeepChanges(book, {Rect{i * 2, 50, 1, 1}});
  ASSERT_FALSE(book.kept.empty());
  Rect around;
  for (const Rect& r : book.kept) around = Union(around, r);
  EXPECT_EQ(around, (Rect{0, 50, 79, 1}));
  ReleaseBuffer(book, 0);
  EXPECT_EQ(FreeBuffer(book), 0);
  EXPECT_EQ(CatchUp(book, 0), (std::vector<Rect>{Rect{10, 10, 5, 5}}));
  // The newest, once free, is taken before an older one, and lacks nothing.
  ReleaseBuffer(book, 1);
  EXPECT_EQ(FreeBuffer(book), 1);
  EXPECT_TRUE(CatchUp(book, 1).empty());
}

}  // namespace
}  // namespace kv::platform
