// Presenting never holds up a tick: with a compositor that keeps each buffer 25 ms, the game
// still ticks 100 times a second by the fake clock, the frames that find every buffer held are
// skipped, and each frame that goes out is the newest whole.
#include <gtest/gtest.h>

#include <algorithm>

#include "fakes/fake_os.h"
#include "game/harness.h"

namespace kv::test {
namespace {

class CompositorTest : public SaunaTest {};

TEST_F(CompositorTest, ASlowCompositorSkipsFramesButNeverATickOrAChange) {
  for (const int buffers : {2, 3}) {
    SCOPED_TRACE(buffers);
    Boot();
    fake::Compositor& c = fake::os.compositor;
    c.buffers = buffers;
    c.releaseAfter = 25;
    // A and S held: the points rise, and a frame changes, every tick; I held: the bucket full.
    Hold(GameKey::A);
    Hold(GameKey::S);
    Hold(GameKey::I);
    Tick(1);
    const std::size_t ticksBefore = mainTicks.size();
    const std::size_t framesBefore = c.commits.size();
    const platform::Millis began = fake::os.monotonic;
    RunFor(1000);
    EXPECT_EQ(mainTicks.size() - ticksBefore, 100u);
    EXPECT_EQ(fake::os.monotonic - began, 1000);
    const std::size_t given = c.commits.size() - framesBefore;
    // Two buffers each held 25 ms carry two frames in three; three carry every one.
    EXPECT_GE(given, buffers == 2 ? 60u : 95u);
    EXPECT_EQ(c.skipped > 0, buffers == 2);
    EXPECT_EQ(c.stale, 0) << "frames given that were not the newest";
    // No gap longer than a skipped frame's.
    for (std::size_t i = framesBefore + 1; i < c.commits.size(); ++i)
      EXPECT_LE(c.commits[i] - c.commits[i - 1], 20) << "frame " << i;
    Release(GameKey::A);
    Release(GameKey::S);
    Release(GameKey::I);
  }
}

}  // namespace
}  // namespace kv::test
