// A long game under random hands: random keys and random draws over the real drawing, text and
// picture decoding, booting the game again whenever it is lost or closed. What it must show: no
// crash, no report, and memory that stays flat.
//
// The million ticks are run in shards, each a ctest test with a seed of its own
// (KIUVOLA_SOAK_SEED, KIUVOLA_SOAK_TICKS); one long shard still gives a slow leak room to show.
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's own count; GCC ships no header for it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "fakes/fake_os.h"
#include "game/harness.h"
#include "platform/input.h"
#include "support/fixtures.h"
#include "window/fgame.h"

namespace kv::test {
namespace {

long long EnvOr(const char* name, long long fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::atoll(text) : fallback;
}

long long ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

// Bytes handed out by the allocator and not yet freed: unlike the resident size, this does not
// hide a slow leak in pages the allocator already holds.
long long HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
  const struct mallinfo2 info = mallinfo2();
  return static_cast<long long>(info.uordblks + info.hblkhd);
#endif
}

constexpr GameKey kKeys[] = {GameKey::Space, GameKey::A, GameKey::I, GameKey::O, GameKey::S};
constexpr int kKeyCount = sizeof kKeys / sizeof kKeys[0];

// The random player. It plays in stretches: stoking (Space held for a long while), resting,
// whisking (A and S), refilling (taps of I, O now and then) and mashing everything. It keeps an
// eye on the gauge most of the time, so that games last long and reach the swim; when it does
// not, the game is lost, which is worth soaking too.
class Player {
 public:
  explicit Player(unsigned seed) : rng_(seed) {}

  // Presses and releases for the coming tick.
  void Play(const mGame::GameState& s) {
    if (--left_ <= 0) NextStretch(s);
    switch (stretch_) {
      case Stretch::Stoke:
        Set(GameKey::Space, true);
        break;
      case Stretch::Rest:
        break;
      case Stretch::Whisk:
        Set(GameKey::A, Chance(0.7));
        Set(GameKey::S, Chance(0.6));
        break;
      case Stretch::Refill:
        Set(GameKey::I, !down_[Index(GameKey::I)]);
        Set(GameKey::O, Chance(0.15));
        break;
      case Stretch::Mash:
        for (GameKey key : kKeys) {
          if (Chance(0.3)) Set(key, !down_[Index(key)]);
        }
        break;
    }
    if (s.Playing != 0 && Chance(0.97)) {
      if (s.Temperature >= 103) Set(GameKey::Space, false);
      if (s.Temperature <= 66 && s.Water > 0) Set(GameKey::Space, true);
      if (s.Water == 0 && s.SteamCount > 0) Set(GameKey::Space, false);
    }
    // Now and then the player quits; the game is started again.
    if (Chance(1e-5)) platform::KeyPressed(GameKey::Escape);
  }

  // Forgets what it held: the game it played is gone.
  void Reset() {
    for (bool& down : down_) down = false;
    left_ = 0;
  }

  bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
  float Draw() { return std::uniform_real_distribution<float>(0.0f, 1.0f)(rng_); }
  bool Down(GameKey key) const { return down_[Index(key)]; }

 private:
  enum class Stretch { Stoke, Rest, Whisk, Refill, Mash };

  static int Index(GameKey key) { return static_cast<int>(key); }

  void Set(GameKey key, bool down) {
    if (down_[Index(key)] == down) return;
    down_[Index(key)] = down;
    if (down) {
      platform::KeyPressed(key);
    } else {
      platform::KeyReleased(key);
    }
  }

  void NextStretch(const mGame::GameState& s) {
    for (GameKey key : kKeys) Set(key, false);
    // Cold or dry sways the choice; it never settles it.
    const double stoke = s.Temperature < 75 ? 4 : 1;
    const double refill = s.Water < 2 ? 3 : 0.5;
    std::discrete_distribution<int> pick({stoke, 3.0, 2.0, refill, 0.7});
    stretch_ = static_cast<Stretch>(pick(rng_));
    switch (stretch_) {
      case Stretch::Stoke:
        left_ = Between(5, 40);
        break;
      case Stretch::Rest:
        left_ = Between(30, 300);
        break;
      case Stretch::Whisk:
        left_ = Between(20, 150);
        break;
      case Stretch::Refill:
        left_ = Between(4, 30);
        break;
      case Stretch::Mash:
        left_ = Between(10, 100);
        break;
    }
  }

  std::mt19937 rng_;
  Stretch stretch_ = Stretch::Rest;
  int left_ = 0;
  bool down_[static_cast<int>(GameKey::Z) + 1] = {};
};

// The three backgrounds at a quarter of the game's width (KIUVOLA_SOAK_JPEG_WIDTH=800 for the
// real size): a throw, the steam's end and every swim tick decode one, and at full size decoding
// would double the soak's time without reaching any other code.
class Soak : public SaunaTest {
 protected:
  void SetUp() override {
    SaunaTest::SetUp();
    const int width = static_cast<int>(EnvOr("KIUVOLA_SOAK_JPEG_WIDTH", 200));
    const std::string pics = folder + "/pics/";
    WriteJpeg(pics + "sauna.jpg", platform::MakeImage(width, width * 3 / 4, kSauna));
    WriteJpeg(pics + "saunah.jpg", platform::MakeImage(width, width * 3 / 4, kSteam));
    WriteJpeg(pics + "pulahdus.jpg", platform::MakeImage(width, width * 3 / 4, kSwim));
    Boot();
  }
};

TEST_F(Soak, RandomPlayKeepsMemoryFlat) {
  const long long ticks = EnvOr("KIUVOLA_SOAK_TICKS", 100'000);
  const long long warmUp = EnvOr("KIUVOLA_SOAK_WARMUP", 10'000);
  // Growth allowed after the warm-up: a little slack, and a bound per tick measured. Both ends
  // are measured on a freshly booted game, so that what a game holds while it is played (the
  // steam, the swim) is not counted as growth. What a booted game still holds is bounded: the
  // decoded pictures (one a file), the last 16 texts drawn and the two frames' lists of calls,
  // a few KB between two ends at most. The allocator's per-thread cache holds freed blocks that
  // count as in use, a few KB more that differ from run to run: the soak's ctest runs turn it off
  // (GLIBC_TUNABLES), and then one seed gives the same figure within a few dozen bytes.
  const double residentPerTick =
      static_cast<double>(EnvOr("KIUVOLA_SOAK_RESIDENT_MILLIBYTES_PER_TICK", 4000)) / 1000;
  const double heapPerTick =
      static_cast<double>(EnvOr("KIUVOLA_SOAK_HEAP_MILLIBYTES_PER_TICK", 100)) / 1000;
  const long long residentSlack = EnvOr("KIUVOLA_SOAK_RESIDENT_SLACK_KB", 1024) * 1024;
  const long long heapSlack = EnvOr("KIUVOLA_SOAK_HEAP_SLACK_KB", 16) * 1024;
  ASSERT_GT(ticks, warmUp);
  const long long measuredTicks = ticks - warmUp;
  const long long allowedGrowth =
      residentSlack + static_cast<long long>(residentPerTick * static_cast<double>(measuredTicks));
  const long long allowedHeapGrowth =
      heapSlack + static_cast<long long>(heapPerTick * static_cast<double>(measuredTicks));

  const unsigned seed = static_cast<unsigned>(EnvOr("KIUVOLA_SOAK_SEED", 2004));
  Player player(seed);
  long long throws = 0, swims = 0, losses = 0, closes = 0, lostFor = 0;
  long long throwRun = 0, longestThrowRun = 0;
  long long startResident = 0, startHeap = 0;
  const auto started = std::chrono::steady_clock::now();

  auto reboot = [&] {
    Boot();
    player.Reset();
    lostFor = 0;
  };
  for (long long tick = 0; tick < ticks; ++tick) {
    if (tick == warmUp) {
      reboot();
      startResident = ResidentBytes();
      startHeap = HeapInUse();
    }
    // Three draws at most are taken in a tick; the script never runs dry and never piles up.
    while (fake::os.draws.size() < 4) fake::os.draws.push_back(player.Draw());

    if (state.Playing == 0 && state.Mode == mGame::ModeSauna) {
      // Lost: it stays on screen a while, then a new game.
      if (lostFor == 0) ++losses;
      if (++lostFor > player.Between(20, 300)) reboot();
    }
    player.Play(state);
    const bool swimming = state.Mode == mGame::ModeSwim;
    if (!swimming && state.Playing != 0 && player.Down(GameKey::Space)) {
      ++throws;
      longestThrowRun = std::max(longestThrowRun, ++throwRun);
    } else {
      throwRun = 0;
    }

    Tick();
    if (swimming && state.Mode == mGame::ModeSauna) ++swims;
    if (fGame::Closed()) {
      ++closes;
      reboot();
    }
    // The fake records every seed and sound; the game keeps none of them.
    fake::os.seeds.clear();
    fake::os.played.clear();
  }

  const int level = state.Level.Value();
  reboot();
  const long long endResident = ResidentBytes();
  const long long endHeap = HeapInUse();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const auto perTick = [&](long long bytes) {
    return static_cast<double>(bytes) / static_cast<double>(measuredTicks);
  };
  // The first line is the one tools/test.sh adds up: keep its form.
  std::printf(
      "soak: %lld ticks, seed %u, in %.1f s (%.1f us a tick)\n"
      "soak: %lld throws (%.1f%%, at most %lld in a row), %lld swims, %lld lost, %lld closed, "
      "level %d at the end\n"
      "soak: resident %.1f MB after %lld ticks, %+lld bytes at the end (%.3f a tick, %lld "
      "allowed)\n"
      "soak: heap in use %.1f MB after %lld ticks, %+lld bytes at the end (%.3f a tick, %lld "
      "allowed)\n",
      ticks, seed, seconds, seconds * 1e6 / static_cast<double>(ticks), throws,
      100.0 * static_cast<double>(throws) / static_cast<double>(ticks), longestThrowRun, swims,
      losses, closes, level, static_cast<double>(startResident) / 1048576, warmUp,
      endResident - startResident, perTick(endResident - startResident), allowedGrowth,
      static_cast<double>(startHeap) / 1048576, warmUp, endHeap - startHeap,
      perTick(endHeap - startHeap), allowedHeapGrowth);

  // The run has to have played the game for its figures to mean anything.
  EXPECT_GT(throws, ticks / 50) << "too few throws: the pictures were hardly decoded";
  EXPECT_GT(swims, 0) << "no swim was reached";
  EXPECT_GT(losses, 0) << "no game was lost";
  EXPECT_LT(endResident - startResident, allowedGrowth);
  EXPECT_LT(endHeap - startHeap, allowedHeapGrowth);
}

}  // namespace
}  // namespace kv::test
