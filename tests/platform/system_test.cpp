#include "platform/system.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "platform/input.h"
#include "platform/raster.h"
#include "platform/sound.h"
#include "platform/timer.h"
#include "platform/video.h"
#include "support/fixtures.h"

namespace kv::platform {
namespace {

// A death test's statement runs in a fresh run of this program, so that its changes to the
// environment and to SDL stay there.
class SystemTest : public testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// An environment variable set (or unset, for nullptr) for the test's length.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    Set(value);
  }
  ~ScopedEnv() { Set(old_ ? old_->c_str() : nullptr); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void Set(const char* value) {
    if (value)
      setenv(name_, value, 1);
    else
      unsetenv(name_);
    tzset();
  }
  const char* name_;
  std::optional<std::string> old_;
};

constexpr WindowSpec kWindow{"Kiuvola 2004", 800, 600, ""};

// ---- Fatal

TEST_F(SystemTest, FatalWritesOneLineAndExitsWithStatusOne) {
  enum class Before { Nothing, DummyWindow, SoundPlaying };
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
    const std::time_t before = std::time(nullptr);
    const float time = TimeOfDay();
    const std::time_t after = std::time(nullptr);
    const long from = ((before + c.offset) % 86400 + 86400) % 86400;
    const long to = ((after + c.offset) % 86400 + 86400) % 86400;
    EXPECT_GE(time, 0.0f);
    EXPECT_LT(time, 86400.0f);
    if (from <= to) {  // not across midnight
      // Float keeps about 1/128 s at the end of the day.
      EXPECT_GE(time, static_cast<float>(from) - 0.01f);
      EXPECT_LT(time, static_cast<float>(to + 1));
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

// ---- Opening the window

TEST_F(SystemTest, NoDisplayEndsWithOneLineThatSaysWhy) {
  struct Case {
    const char* name;
    const char* display;      // nullptr: unset
    const char* videoDriver;  // nullptr: unset
    const char* line;         // the whole of stderr: no library may speak first
  };
  const Case cases[] = {
      {"nothing set", nullptr, nullptr, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
      {"empty driver choice", nullptr, "", "neither DISPLAY nor WAYLAND_DISPLAY is set"},
      {"an X server that is not there", ":987", nullptr, "cannot open display :987"},
      {"X11 asked for, no X server", nullptr, "x11", "cannot start the video driver x11"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          alarm(20);
          if (c.display)
            setenv("DISPLAY", c.display, 1);
          else
            unsetenv("DISPLAY");
          unsetenv("WAYLAND_DISPLAY");
          if (c.videoDriver)
            setenv("SDL_VIDEODRIVER", c.videoDriver, 1);
          else
            unsetenv("SDL_VIDEODRIVER");
          CreateGameWindow(kWindow);
          std::fputs("a window opened\n", stderr);
          std::exit(0);
        },
        testing::ExitedWithCode(1),
        "^kiuvola2004: no display: " + test::RegexQuoted(c.line) + "\n$");
  }
}

// Shows a small frame in a window of the given scale on the dummy driver, and exits 0 if the
// window holds it scaled as it should, non-zero where it does not.
[[noreturn]] void ShowScaledAndCheck(int scale) {
  alarm(20);
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  WindowSpec window = kWindow;
  window.width = 8;
  window.height = 6;
  window.scale = scale;
  CreateGameWindow(window);
  ShowGameWindow();
  // Client: an edge of 1 pixel in colour AA round content BB, whose pixel (2, 1) is CC.
  const Image client = MakeImage(8, 6, 0x0000AA);
  Image content = MakeImage(6, 4, 0x0000BB);
  content.At(2, 1) = 0x0000CC;
  ShowFrame(client, content, Rect{1, 1, 6, 4}, {});
  content.At(5, 3) = 0x0000DD;  // a later change, sent as a rectangle
  content.At(0, 0) = 0x0000EE;  // changed but not named: stays as it was
  ShowFrame(client, content, Rect{1, 1, 6, 4}, {Rect{5, 3, 1, 1}});
  SDL_Surface* surface = SDL_GetWindowSurface(GameWindowHandle());
  if (surface == nullptr || surface->w != 8 * scale || surface->h != 6 * scale) std::exit(3);
  for (int y = 0; y < 6 * scale; ++y)
    for (int x = 0; x < 8 * scale; ++x) {
      Uint32 pixel = 0;
      std::memcpy(&pixel, static_cast<Uint8*>(surface->pixels) + y * surface->pitch + x * 4, 4);
      Uint8 r = 0, g = 0, b = 0;
      SDL_GetRGB(pixel, surface->format, &r, &g, &b);
      const int cx = x / scale, cy = y / scale;
      int want = cx == 0 || cy == 0 || cx == 7 || cy == 5 ? 0xAA : 0xBB;
      if (cx == 3 && cy == 2) want = 0xCC;
      if (cx == 6 && cy == 4) want = 0xDD;
      if (b != want) {
        std::fprintf(stderr, "at %d,%d: %02x, not %02x\n", x, y, b, want);
        std::exit(4);
      }
    }
  std::exit(0);
}

// What the window shows: the frame scaled by a whole factor, nearest neighbour, and after the
// first whole copy only the changed rectangles copied again.
TEST_F(SystemTest, TheFrameIsScaledByAWholeFactor) {
  for (int scale : {1, 2, 3}) {
    SCOPED_TRACE(scale);
    EXPECT_EXIT(ShowScaledAndCheck(scale), testing::ExitedWithCode(0), "");
  }
}

TEST_F(SystemTest, AHeadlessDriverAskedForByNameOpensTheWindow) {
  for (const char* driver : {"dummy", "offscreen"}) {
    SCOPED_TRACE(driver);
    EXPECT_EXIT(
        {
          alarm(20);
          unsetenv("DISPLAY");
          unsetenv("WAYLAND_DISPLAY");
          setenv("SDL_VIDEODRIVER", driver, 1);
          CreateGameWindow(kWindow);
          ShowGameWindow();
          const Image client = MakeImage(800, 600, 0x00FF0000);
          // A content block larger than the window, and a smaller one, partly off it.
          ShowFrame(client, MakeImage(1000, 700, 0x0000FF00), Rect{2, 2, 1000, 700}, {});
          ShowFrame(client, MakeImage(10, 10, 0x000000FF), Rect{795, 595, 10, 10},
                    {Rect{0, 0, 10, 10}, Rect{-5, -5, 30, 30}});
          CloseGameWindow();
          CloseGameWindow();
          std::exit(0);
        },
        testing::ExitedWithCode(0), "^$");
  }
}

// ---- The event pump

TEST_F(SystemTest, WaitEventTicksATenMillisecondTimerOnTime) {
  ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
  DeleteAllTimers();
  CreateGameWindow(kWindow);
  const Millis start = MonotonicMillis();
  const TimerId fast = CreateTimer(10, true, start);
  const TimerId slow = CreateTimer(100, true, start);
  const TimerId stopped = CreateTimer(5, false, start);
  int fastTicks = 0;
  int slowTicks = 0;
  int otherTicks = 0;
  while (MonotonicMillis() - start < 500) {
    const Event event = WaitEvent(fast);
    ASSERT_EQ(event.kind, EventKind::TimerTick);
    if (event.timer == fast)
      ++fastTicks;
    else if (event.timer == slow)
      ++slowTicks;
    else
      ++otherTicks;
  }
  const Millis elapsed = MonotonicMillis() - start;
  DeleteAllTimers();
  CloseGameWindow();
  EXPECT_EQ(otherTicks, 0) << "the stopped timer " << stopped << " ticked";
  // A tick every 10 ms, none early. A busy machine makes the pump late now and then, and a late
  // tick skips those it missed: the lower bounds leave room for that; an idle machine misses
  // none (the game's own tick rate is measured end to end, on a core of its own).
  EXPECT_GE(fastTicks, elapsed / 10 / 2);
  EXPECT_LE(fastTicks, elapsed / 10);
  EXPECT_GE(slowTicks, elapsed / 100 / 2);
  EXPECT_LE(slowTicks, elapsed / 100);
}

// The keys that command the program, as SDL hands them over; everything else is a tick of the
// 1 ms timer that follows, and a game key goes to the key state instead.
TEST_F(SystemTest, WaitEventAnswersTheCommandKeysAndTheFocus) {
  ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
  DeleteAllTimers();
  CreateGameWindow(kWindow);
  const Uint32 id = SDL_GetWindowID(GameWindowHandle());
  const TimerId tick = CreateTimer(1, true, MonotonicMillis());
  for (int i = 0; i < 20 && WaitEvent(tick).kind != EventKind::TimerTick; ++i) {
  }
  constexpr SDL_Keycode kCyrillicShortI = 0x439;  // where Q is on a Russian layout
  struct Case {
    const char* name;
    Uint32 type;
    SDL_Keycode sym;
    SDL_Scancode scancode;
    Uint16 mod;
    Uint8 repeat;
    bool otherWindow;
    EventKind answer;
  };
  const Case cases[] = {
      {"F2", SDL_KEYDOWN, SDLK_F2, SDL_SCANCODE_F2, 0, 0, false, EventKind::NewGame},
      {"F2 repeated", SDL_KEYDOWN, SDLK_F2, SDL_SCANCODE_F2, 0, 1, false, EventKind::TimerTick},
      {"F2 to another window", SDL_KEYDOWN, SDLK_F2, SDL_SCANCODE_F2, 0, 0, true,
       EventKind::TimerTick},
      {"P", SDL_KEYDOWN, SDLK_p, SDL_SCANCODE_P, 0, 0, false, EventKind::Pause},
      {"Shift+P", SDL_KEYDOWN, SDLK_p, SDL_SCANCODE_P, KMOD_LSHIFT, 0, false, EventKind::Pause},
      {"Ctrl+P", SDL_KEYDOWN, SDLK_p, SDL_SCANCODE_P, KMOD_LCTRL, 0, false, EventKind::TimerTick},
      {"Pause", SDL_KEYDOWN, SDLK_PAUSE, SDL_SCANCODE_PAUSE, 0, 0, false, EventKind::Pause},
      {"Ctrl+Q", SDL_KEYDOWN, SDLK_q, SDL_SCANCODE_Q, KMOD_RCTRL, 0, false, EventKind::Close},
      {"Ctrl+Q, Russian layout", SDL_KEYDOWN, kCyrillicShortI, SDL_SCANCODE_Q, KMOD_LCTRL, 0, false,
       EventKind::Close},
      {"Q", SDL_KEYDOWN, SDLK_q, SDL_SCANCODE_Q, 0, 0, false, EventKind::TimerTick},
      {"F11", SDL_KEYDOWN, SDLK_F11, SDL_SCANCODE_F11, 0, 0, false, EventKind::ToggleFullScreen},
      {"Alt+Enter", SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, 0, false,
       EventKind::ToggleFullScreen},
      {"Alt+keypad Enter", SDL_KEYDOWN, SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_RALT, 0, false,
       EventKind::ToggleFullScreen},
      {"Enter", SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN, 0, 0, false, EventKind::TimerTick},
      {"F2 let go", SDL_KEYUP, SDLK_F2, SDL_SCANCODE_F2, 0, 0, false, EventKind::TimerTick},
      {"focus lost", SDL_WINDOWEVENT_FOCUS_LOST, 0, SDL_SCANCODE_UNKNOWN, 0, 0, false,
       EventKind::FocusLost},
      {"hidden", SDL_WINDOWEVENT_HIDDEN, 0, SDL_SCANCODE_UNKNOWN, 0, 0, false,
       EventKind::FocusLost},
      {"focus gained", SDL_WINDOWEVENT_FOCUS_GAINED, 0, SDL_SCANCODE_UNKNOWN, 0, 0, false,
       EventKind::FocusGained},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SDL_Event e{};
    if (c.type == SDL_KEYDOWN || c.type == SDL_KEYUP) {
      e.type = c.type;
      e.key.windowID = c.otherWindow ? id + 1 : id;
      e.key.state = c.type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.key.repeat = c.repeat;
      e.key.keysym.sym = c.sym;
      e.key.keysym.scancode = c.scancode;
      e.key.keysym.mod = c.mod;
    } else {
      e.type = SDL_WINDOWEVENT;
      e.window.windowID = id;
      e.window.event = static_cast<Uint8>(c.type);
    }
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    // SDL may hold back an event pushed after its last pump until the next poll.
    EventKind got = EventKind::TimerTick;
    for (int i = 0; i < 5 && got == EventKind::TimerTick; ++i) got = WaitEvent(tick).kind;
    EXPECT_EQ(got, c.answer);
  }

  // A game key still goes to the key state, Ctrl or not, and is no command.
  SDL_Event space{};
  space.type = SDL_KEYDOWN;
  space.key.windowID = id;
  space.key.keysym.sym = SDLK_SPACE;
  space.key.keysym.scancode = SDL_SCANCODE_SPACE;
  space.key.keysym.mod = KMOD_LCTRL;
  ASSERT_EQ(SDL_PushEvent(&space), 1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(WaitEvent(tick).kind, EventKind::TimerTick);
  EXPECT_TRUE(PollKey(GameKey::Space));
  ReleaseAllKeys();
  DeleteAllTimers();
  CloseGameWindow();
}

TEST_F(SystemTest, WaitEventAnswersCloseWhenAskedToQuit) {
  // SDL turns an interrupt into its quit event, as it does the window manager's close.
  EXPECT_EXIT(
      {
        alarm(20);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        CreateGameWindow(kWindow);
        const TimerId tick = CreateTimer(10, true, MonotonicMillis());
        std::raise(SIGINT);
        const Event event = WaitEvent(tick);
        std::exit(event.kind == EventKind::Close ? 0 : 2);
      },
      testing::ExitedWithCode(0), "");
}

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

TEST_F(SystemTest, WaitEventWithNoTimerWaitsQuietly) {
  // No running timer: the pump sleeps in its wait instead of spinning, and still sees a quit.
  // What the waiting thread itself worked is counted, not the time it took: a spinning wait
  // works most of the second it is kept waiting, a sleeping one next to nothing, and a busy
  // machine only makes a spinner's count smaller.
  EXPECT_EXIT(
      {
        alarm(20);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        CreateGameWindow(kWindow);
        std::thread([] {
          std::this_thread::sleep_for(std::chrono::seconds(1));
          std::raise(SIGINT);
        }).detach();
        const double cpuBefore = ThreadCpuSeconds();
        const Event event = WaitEvent(-1);
        const double cpu = ThreadCpuSeconds() - cpuBefore;
        std::fprintf(stderr, "cpu %.3f s\n", cpu);
        std::exit(event.kind == EventKind::Close && cpu < 0.1 ? 0 : 2);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kv::platform
