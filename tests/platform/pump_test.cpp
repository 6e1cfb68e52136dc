// The event pump: the ticks on time, the sleep between them, and SDL's events as the window's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "platform/input.h"
#include "platform/system.h"
#include "platform/timer.h"
#include "platform/video.h"
#include "platform/window_state.h"
#include "support/system_fixture.h"

namespace kv::platform {
namespace {

// Each timer ticks at its deadline or after, never before: the k-th tick of a 10 ms timer comes
// 10 k ms after its start at the soonest, however busy the machine (a late tick skips those it
// missed, so it can only come later still). The stopped timer never ticks. Nothing here depends
// on how long the ticks take.
TEST_F(SystemTest, WaitEventTicksEachTimerNoSoonerThanItsDeadline) {
  ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
  DeleteAllTimers();
  CreateGameWindow(kWindow);
  const Millis start = MonotonicMillis();
  const TimerId fast = CreateTimer(10, true, start);
  const TimerId slow = CreateTimer(30, true, start);
  const TimerId stopped = CreateTimer(5, false, start);
  int fastTicks = 0;
  int slowTicks = 0;
  int otherTicks = 0;
  while (fastTicks < 30) {
    const Event event = WaitEvent(fast);
    const Millis now = MonotonicMillis();
    ASSERT_EQ(event.kind, EventKind::TimerTick);
    if (event.timer == fast) {
      ++fastTicks;
      EXPECT_GE(now, start + 10 * fastTicks) << "fast tick " << fastTicks << " came early";
    } else if (event.timer == slow) {
      ++slowTicks;
      EXPECT_GE(now, start + 30 * slowTicks) << "slow tick " << slowTicks << " came early";
    } else {
      ++otherTicks;
    }
  }
  DeleteAllTimers();
  CloseGameWindow();
  EXPECT_EQ(otherTicks, 0) << "the stopped timer " << stopped << " ticked";
  EXPECT_GE(slowTicks, 1) << "a 30 ms timer beside 300 ms of a 10 ms one never ticked";
}

// What the window hears of SDL's events: a key struck in it, with its modifiers, once however
// long it is held; the focus and the close box. Everything else is a tick of the 1 ms timer that
// follows, and a game key goes to the key state as well.
TEST_F(SystemTest, WaitEventReportsKeysStruckAndWindowEvents) {
  ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
  DeleteAllTimers();
  ReleaseAllKeys();
  CreateGameWindow(kWindow);
  const Uint32 id = SDL_GetWindowID(GameWindowHandle());
  const TimerId tick = CreateTimer(1, true, MonotonicMillis());
  for (int i = 0; i < 20 && WaitEvent(tick).kind != EventKind::TimerTick; ++i) {
  }
  struct Case {
    const char* name;
    Uint32 type;
    SDL_Keycode sym;
    SDL_Scancode scancode;
    Uint16 mod;
    Uint8 repeat;
    bool otherWindow;
    EventKind answer = EventKind::TimerTick;
    KeyStroke key{};  // of a KeyDown
  };
  const Case cases[] = {
      {"F2", SDL_KEYDOWN, SDLK_F2, SDL_SCANCODE_F2, 0, 0, false, EventKind::KeyDown, {Key::F2}},
      {"F2 repeated", SDL_KEYDOWN, SDLK_F2, SDL_SCANCODE_F2, 0, 1, false, EventKind::TimerTick},
      {"F2 to another window", SDL_KEYDOWN, SDLK_F2, SDL_SCANCODE_F2, 0, 0, true,
       EventKind::TimerTick},
      {"F2 let go", SDL_KEYUP, SDLK_F2, SDL_SCANCODE_F2, 0, 0, false, EventKind::TimerTick},
      {"Shift+P",
       SDL_KEYDOWN,
       SDLK_p,
       SDL_SCANCODE_P,
       KMOD_LSHIFT,
       0,
       false,
       EventKind::KeyDown,
       {Key::P, true, false, false}},
      {"right Ctrl+Q",
       SDL_KEYDOWN,
       SDLK_q,
       SDL_SCANCODE_Q,
       KMOD_RCTRL,
       0,
       false,
       EventKind::KeyDown,
       {Key::Q, false, true, false}},
      {"AltGr+keypad Enter",
       SDL_KEYDOWN,
       SDLK_KP_ENTER,
       SDL_SCANCODE_KP_ENTER,
       KMOD_RALT,
       0,
       false,
       EventKind::KeyDown,
       {Key::KeypadEnter, false, false, true}},
      {"focus lost", SDL_WINDOWEVENT_FOCUS_LOST, 0, SDL_SCANCODE_UNKNOWN, 0, 0, false,
       EventKind::FocusLost},
      {"hidden", SDL_WINDOWEVENT_HIDDEN, 0, SDL_SCANCODE_UNKNOWN, 0, 0, false,
       EventKind::FocusLost},
      {"minimised", SDL_WINDOWEVENT_MINIMIZED, 0, SDL_SCANCODE_UNKNOWN, 0, 0, false,
       EventKind::FocusLost},
      {"focus gained", SDL_WINDOWEVENT_FOCUS_GAINED, 0, SDL_SCANCODE_UNKNOWN, 0, 0, false,
       EventKind::FocusGained},
      {"close box", SDL_WINDOWEVENT_CLOSE, 0, SDL_SCANCODE_UNKNOWN, 0, 0, false, EventKind::Close},
  };
  auto push = [&](const Case& c) {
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
  };
  // SDL may hold back an event pushed after its last pump until the next poll.
  auto next = [tick] {
    Event got{EventKind::TimerTick};
    for (int i = 0; i < 5 && got.kind == EventKind::TimerTick; ++i) got = WaitEvent(tick);
    return got;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    push(c);
    const Event got = next();
    EXPECT_EQ(got.kind, c.answer);
    if (c.answer != EventKind::KeyDown) continue;
    EXPECT_EQ(got.key.key, c.key.key);
    EXPECT_EQ(got.key.shift, c.key.shift);
    EXPECT_EQ(got.key.ctrl, c.key.ctrl);
    EXPECT_EQ(got.key.alt, c.key.alt);
  }

  // A game key is reported, and goes to the key state, Ctrl or not; a focus lost lets it go.
  push({"Ctrl+Space", SDL_KEYDOWN, SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_LCTRL, 0, false});
  EXPECT_EQ(next().key.key, Key::Space);
  EXPECT_TRUE(PollKey(Key::Space));
  EXPECT_TRUE(PollKey(Key::Space)) << "held down";
  push({"focus lost", SDL_WINDOWEVENT_FOCUS_LOST, 0, SDL_SCANCODE_UNKNOWN, 0, 0, false});
  EXPECT_EQ(next().kind, EventKind::FocusLost);
  EXPECT_FALSE(PollKey(Key::Space));
  ReleaseAllKeys();
  DeleteAllTimers();
  CloseGameWindow();
}

// In play the events wait for the tick that polls the keys: they are taken in once that tick is
// due, come before it, and a command among them drops it. At rest they come at once.
TEST_F(SystemTest, EventsComeWithTheTickTheyPrecedeAndACommandDropsIt) {
  ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
  DeleteAllTimers();
  ReleaseAllKeys();
  CreateGameWindow(kWindow);
  const Uint32 id = SDL_GetWindowID(GameWindowHandle());
  constexpr Millis kInterval = 200;  // a machine would have to stall this long to skip one
  const TimerId tick = CreateTimer(kInterval, true, MonotonicMillis());
  auto strike = [id](SDL_Keycode sym, SDL_Scancode scancode) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = id;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = scancode;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  };
  ASSERT_EQ(WaitEvent(tick).kind, EventKind::TimerTick);
  for (bool command : {false, true}) {
    SCOPED_TRACE(command ? "Space and F2" : "Space");
    const Millis due = *NextDeadline();
    strike(SDLK_SPACE, SDL_SCANCODE_SPACE);
    if (command) strike(SDLK_F2, SDL_SCANCODE_F2);
    Event got = WaitEvent(tick);
    EXPECT_EQ(got.kind, EventKind::KeyDown);
    EXPECT_EQ(got.key.key, Key::Space);
    EXPECT_EQ(*NextDeadline(), due + kInterval) << "the key came before its tick was due";
    EXPECT_TRUE(PollKey(Key::Space));
    if (command) {
      got = WaitEvent(tick);
      EXPECT_EQ(got.key.key, Key::F2);
      DropTakenTick();
    }
    got = WaitEvent(tick);
    EXPECT_EQ(got.kind, EventKind::TimerTick);
    EXPECT_EQ(*NextDeadline(), due + (command ? 2 : 1) * kInterval)
        << (command ? "the tick after the command's" : "the tick the key came before");
    ReleaseAllKeys();
  }

  SetTimerResting(tick, true);
  CreateTimer(10000, true, MonotonicMillis());
  const Millis due = *NextDeadline();
  strike(SDLK_p, SDL_SCANCODE_P);
  EXPECT_EQ(WaitEvent(tick).key.key, Key::P);
  EXPECT_EQ(*NextDeadline(), due) << "at rest a key waits for no tick";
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
