// The system's services: the failure report, the program's folder and the clocks.
#include "platform/system.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/sound.h"
#include "platform/timer.h"
#include "support/fixtures.h"
#include "support/system_fixture.h"

namespace kv::platform {
namespace {

// ---- Fatal

TEST_F(SystemTest, FatalWritesOneLineAndExitsWithStatusOne) {
  enum class Before { Nothing, DummyWindow, SoundPlaying, Named };
  struct Case {
    const char* name;
    Before before;
    std::string error;
    std::string line;  // what stderr must hold, all of it
  };
  const Case cases[] = {
      {"plain", Before::Nothing, "Cannot open pics/sauna.bmp",
       "kiuvola2004: run-time error: Cannot open pics/sauna.bmp\n"},
      {"UTF-8 kept as bytes", Before::Nothing, "Kuvaa ei löydy: /tmp/ää.jpg",
       "kiuvola2004: run-time error: Kuvaa ei löydy: /tmp/ää.jpg\n"},
      {"line breaks do not split the line", Before::Nothing, "first\nsecond\r\nthird",
       "kiuvola2004: run-time error: first second  third\n"},
      // A headless display shows no message box: the program must still end at once.
      {"after the window opened on the dummy driver", Before::DummyWindow, "Out of memory",
       "kiuvola2004: run-time error: Out of memory\n"},
      {"while the audio thread runs", Before::SoundPlaying, "Out of memory",
       "kiuvola2004: run-time error: Out of memory\n"},
      // Until the layer above names the program, the line goes by the executable's name.
      {"named by the layer above", Before::Named, "Out of memory",
       "sauna: run-time error: Out of memory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          alarm(20);  // a hang fails the test instead of stopping the run
          setenv("SDL_VIDEODRIVER", "dummy", 1);
          setenv("SDL_AUDIODRIVER", "dummy", 1);
          if (c.before == Before::DummyWindow) CreateGameWindow(kWindow);
          if (c.before == Before::SoundPlaying) InitSound();
          if (c.before == Before::Named) SetProgramNames("sauna", "Sauna");
          Fatal(c.error);
        },
        testing::ExitedWithCode(1), "^" + kv::test::RegexQuoted(c.line) + "$");
  }
}

// ---- ProgramFolder

TEST_F(SystemTest, ProgramFolderIsTheRealFolderOfTheExecutable) {
  const std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe");
  const std::string& folder = ProgramFolder();
  EXPECT_EQ(folder, exe.parent_path().string());
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.front(), '/');
  EXPECT_NE(folder.back(), '/');
  EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/" + exe.filename().string()));
}

// ---- TimeOfDay

// The second by the clock that TimeOfDay reads. Not time(): glibc reads a coarser clock there,
// which can still be in the last second for a few milliseconds after this one began the next.
std::time_t RealtimeSecond() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec;
}

TEST_F(SystemTest, TimeOfDayFollowsTheLocalZone) {
  struct Case {
    const char* tz;
    long offset;  // seconds east of UTC
  };
  // POSIX zone strings count hours west of Greenwich.
  const Case cases[] = {
      {"UTC0", 0}, {"KVA-5", 5 * 3600}, {"KVB+3:30", -(3 * 3600 + 1800)}, {"KVC-14", 14 * 3600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tz);
    ScopedEnv tz("TZ", c.tz);
    const std::time_t before = RealtimeSecond();
    const float time = TimeOfDay();
    const std::time_t after = RealtimeSecond();
    const long from = ((before + c.offset) % 86400 + 86400) % 86400;
    const long to = ((after + c.offset) % 86400 + 86400) % 86400;
    EXPECT_GE(time, 0.0f);
    EXPECT_LT(time, 86400.0f);
    if (from <= to) {  // not across midnight
      // Float keeps about 1/128 s at the end of the day, so the last few milliseconds of a
      // second round to the next one.
      EXPECT_GE(time, static_cast<float>(from) - 0.01f);
      EXPECT_LE(time, static_cast<float>(to + 1));
    }
  }
}

// The clocks are read between two readings of the steady clock: what they count must fit in
// what the steady clock saw pass, however long a busy machine made that.
double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

TEST_F(SystemTest, TimeOfDayCountsPartsOfASecond) {
  const double outerStart = SteadySeconds();
  const float first = TimeOfDay();
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  const float second = TimeOfDay();
  const double outer = SteadySeconds() - outerStart;
  if (second < first) GTEST_SKIP() << "crossed midnight";
  // Float keeps about 1/128 s at the end of the day.
  EXPECT_GT(second - first, 0.12f - 0.01f);
  EXPECT_LT(second - first, outer + 0.01);
}

// ---- MonotonicMillis

TEST_F(SystemTest, MonotonicMillisCountsMilliseconds) {
  const double outerStart = SteadySeconds();
  const Millis first = MonotonicMillis();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const Millis second = MonotonicMillis();
  const double outer = SteadySeconds() - outerStart;
  EXPECT_GE(second - first, 50);
  // Whole milliseconds: each reading may lose up to one.
  EXPECT_LE(static_cast<double>(second - first), outer * 1000 + 1);
}

}  // namespace
}  // namespace kv::platform
