#include "platform/timer.h"

#include <gtest/gtest.h>

namespace kv::platform {
namespace {

// The timers are one table for the whole program; every test starts with it empty.
class TimerTest : public testing::Test {
 protected:
  void SetUp() override { DeleteAllTimers(); }
  void TearDown() override { DeleteAllTimers(); }
};

TEST_F(TimerTest, CreateTimerStartsEnabledOrNot) {
  const TimerId on = CreateTimer(10, true, 0);
  const TimerId off = CreateTimer(10, false, 0);
  EXPECT_NE(on, off);
  EXPECT_TRUE(TimerEnabled(on));
  EXPECT_FALSE(TimerEnabled(off));
}

TEST_F(TimerTest, DisabledTimerNeverComesDue) {
  CreateTimer(10, false, 0);
  EXPECT_FALSE(NextDeadline().has_value());
  for (Millis now : {0, 10, 11, 1000, 1000000}) EXPECT_FALSE(TakeDueTimer(now)) << now;
}

TEST_F(TimerTest, DueExactlyAtTheDeadlineAndNotBefore) {
  const TimerId id = CreateTimer(250, true, 1000);
  EXPECT_EQ(NextDeadline(), 1250);
  EXPECT_FALSE(TakeDueTimer(1000));
  EXPECT_FALSE(TakeDueTimer(1249));
  EXPECT_EQ(TakeDueTimer(1250), id);
  EXPECT_FALSE(TakeDueTimer(1250)) << "taken once per deadline";
  EXPECT_EQ(NextDeadline(), 1500);
}

// A loop that gets round to every tick 3 ms late still ticks on the original phase.
TEST_F(TimerTest, LateHandlingDoesNotDrift) {
  const Millis start = 5000, interval = 10;
  const TimerId id = CreateTimer(interval, true, start);
  for (int tick = 1; tick <= 1000; ++tick) {
    const Millis deadline = start + tick * interval;
    ASSERT_EQ(NextDeadline(), deadline) << "tick " << tick;
    ASSERT_FALSE(TakeDueTimer(deadline - 1)) << "tick " << tick;
    ASSERT_EQ(TakeDueTimer(deadline + 3), id) << "tick " << tick;
    ASSERT_FALSE(TakeDueTimer(deadline + 3)) << "tick " << tick;
  }
  EXPECT_EQ(NextDeadline(), start + 1001 * interval);
}

// Ticks missed during a stall are dropped, not delivered in a burst afterwards.
TEST_F(TimerTest, StallDeliversOneTickAndKeepsThePhase) {
  const TimerId id = CreateTimer(10, true, 0);
  EXPECT_EQ(TakeDueTimer(10), id);  // next deadline 20
  // The handler stalls for 55 ms: 20, 30, 40, 50 and 60 pass while it runs.
  EXPECT_EQ(TakeDueTimer(65), id);
  EXPECT_FALSE(TakeDueTimer(65));
  EXPECT_EQ(NextDeadline(), 70);
  EXPECT_FALSE(TakeDueTimer(69));
  EXPECT_EQ(TakeDueTimer(70), id);
}

TEST_F(TimerTest, StallLandingOnADeadlineMovesPastIt) {
  const TimerId id = CreateTimer(10, true, 0);
  EXPECT_EQ(TakeDueTimer(50), id);
  EXPECT_EQ(NextDeadline(), 60);
  EXPECT_FALSE(TakeDueTimer(50));
}

TEST_F(TimerTest, StartTimerOnARunningTimerRestartsFromNow) {
  const TimerId id = CreateTimer(10, true, 0);
  StartTimer(id, 7);
  EXPECT_EQ(NextDeadline(), 17);
  EXPECT_FALSE(TakeDueTimer(10));
  EXPECT_EQ(TakeDueTimer(17), id);
  EXPECT_EQ(NextDeadline(), 27);
}

TEST_F(TimerTest, StartTimerEnablesAStoppedTimerFromNow) {
  const TimerId id = CreateTimer(1000, false, 0);
  StartTimer(id, 4321);
  EXPECT_TRUE(TimerEnabled(id));
  EXPECT_FALSE(TakeDueTimer(5320));
  EXPECT_EQ(TakeDueTimer(5321), id);

  StopTimer(id);
  EXPECT_FALSE(TimerEnabled(id));
  EXPECT_FALSE(TakeDueTimer(100000));
}

TEST_F(TimerTest, TimersDueTogetherComeEarliestDeadlineFirstThenFirstCreated) {
  const TimerId slow = CreateTimer(500, true, 0);    // due 500
  const TimerId first = CreateTimer(300, true, 0);   // due 300
  const TimerId second = CreateTimer(300, true, 0);  // due 300, made after first
  const TimerId early = CreateTimer(200, true, 0);   // due 200, made last
  EXPECT_EQ(NextDeadline(), 200);
  // All four are due at 600; each is handed out once, then moved past 600.
  EXPECT_EQ(TakeDueTimer(600), early);   // next 800
  EXPECT_EQ(TakeDueTimer(600), first);   // next 900
  EXPECT_EQ(TakeDueTimer(600), second);  // next 900
  EXPECT_EQ(TakeDueTimer(600), slow);    // next 1000
  EXPECT_FALSE(TakeDueTimer(600));
  EXPECT_EQ(NextDeadline(), 800);
  // At 900 the one that fell due at 800 comes before the two due at 900.
  EXPECT_EQ(TakeDueTimer(900), early);
  EXPECT_EQ(TakeDueTimer(900), first);
  EXPECT_EQ(TakeDueTimer(900), second);
  EXPECT_FALSE(TakeDueTimer(900));
}

TEST_F(TimerTest, StopAllTimersStopsEveryOne) {
  const TimerId a = CreateTimer(10, true, 0);
  const TimerId b = CreateTimer(20, true, 0);
  StopAllTimers();
  EXPECT_FALSE(TimerEnabled(a));
  EXPECT_FALSE(TimerEnabled(b));
  EXPECT_FALSE(NextDeadline());
  EXPECT_FALSE(TakeDueTimer(1000));
  StartTimer(b, 1000);
  EXPECT_EQ(TakeDueTimer(1020), b);
}

TEST_F(TimerTest, DeleteAllTimersEmptiesTheTable) {
  CreateTimer(10, true, 0);
  CreateTimer(20, true, 0);
  DeleteAllTimers();
  EXPECT_FALSE(NextDeadline());
  EXPECT_FALSE(TakeDueTimer(1000));
  // Fresh timers after it are the only ones.
  const TimerId id = CreateTimer(5, true, 1000);
  EXPECT_EQ(NextDeadline(), 1005);
  EXPECT_EQ(TakeDueTimer(2000), id);
  EXPECT_FALSE(TakeDueTimer(2000));
}

// ---- The timers' clock

TEST_F(TimerTest, AtAPaceTheTimersSeeTimePassSlowerAndKeepTheirPhase) {
  struct Case {
    int pace;
    Millis firstDue;  // the first tick of a 10 ms timer made at 1000
    int ticksIn10s;   // its ticks in the 10 s of real time after that
  };
  const Case cases[] = {{100, 1010, 1000}, {50, 1020, 500}, {33, 1031, 330}, {10, 1100, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pace);
    DeleteAllTimers();
    SetTimerPace(c.pace, 1000);
    const TimerId id = CreateTimer(10, true, 1000);
    EXPECT_EQ(NextDeadline(), c.firstDue);
    EXPECT_FALSE(TakeDueTimer(c.firstDue - 1));
    // Taken on time every millisecond, the count over 10 s has nothing lost and nothing gained.
    int ticks = 0;
    for (Millis now = c.firstDue; now <= 11000; ++now)
      while (TakeDueTimer(now) == id) {
        ++ticks;
        ASSERT_GE(NextDeadline().value(), now + 1);
      }
    EXPECT_EQ(ticks, c.ticksIn10s);
  }
}

TEST_F(TimerTest, APausedClockHoldsEveryTimersTimeLeft) {
  const TimerId steam = CreateTimer(1000, false, 0);
  const TimerId tick = CreateTimer(10, true, 0);
  StartTimer(steam, 2000);  // due 3000
  for (Millis now = 1; now <= 2300; ++now) TakeDueTimer(now);
  PauseTimerClock(2300);  // 700 ms of the steam left, 10 of the tick
  EXPECT_TRUE(TimerClockPaused());
  EXPECT_FALSE(NextDeadline());
  EXPECT_FALSE(TakeDueTimer(100000));
  PauseTimerClock(50000);  // again: nothing changes
  ResumeTimerClock(100000);
  EXPECT_FALSE(TimerClockPaused());
  EXPECT_EQ(NextDeadline(), 100010);
  EXPECT_EQ(TakeDueTimer(100010), tick);
  StopTimer(tick);
  EXPECT_FALSE(TakeDueTimer(100699));
  EXPECT_EQ(TakeDueTimer(100700), steam);
  ResumeTimerClock(200000);  // not paused: nothing changes
  EXPECT_EQ(NextDeadline(), 101700);
}

TEST_F(TimerTest, APauseAtAPaceResumesAtThatPace) {
  const TimerId id = CreateTimer(10, true, 0);
  SetTimerPace(50, 0);
  EXPECT_EQ(TakeDueTimer(20), id);  // next due at the timers' 20, real 40
  PauseTimerClock(25);              // the timers' clock at 12: 8 left, 16 ms of real time
  ResumeTimerClock(1000);
  EXPECT_EQ(NextDeadline(), 1016);
  EXPECT_EQ(TakeDueTimer(1016), id);
  EXPECT_EQ(NextDeadline(), 1036);
}

// A resting timer keeps its phase unseen by the pump: its ticks neither wake it nor are taken
// by it, while TakeDueTimer, and the other timers, go on as before.
TEST_F(TimerTest, ARestingTimerPassesUnseenAndKeepsItsPhase) {
  const TimerId tick = CreateTimer(10, true, 0);
  const TimerId slow = CreateTimer(1000, true, 0);
  SetTimerResting(tick, true);
  EXPECT_FALSE(TimerAwake(tick));
  EXPECT_TRUE(TimerAwake(slow));
  EXPECT_EQ(NextDeadline(), 10);
  EXPECT_EQ(NextWake(), 1000);
  EXPECT_FALSE(TakeWakingTimer(999));
  EXPECT_EQ(TakeWakingTimer(1000), slow) << "the due resting tick passed over, not answered";
  EXPECT_FALSE(TakeWakingTimer(1000));
  EXPECT_EQ(NextDeadline(), 1010) << "the resting timer kept its phase";

  SetTimerResting(tick, false);
  EXPECT_TRUE(TimerAwake(tick));
  EXPECT_EQ(NextWake(), 1010);
  EXPECT_EQ(TakeWakingTimer(1010), tick);

  SetTimerResting(tick, true);
  EXPECT_EQ(TakeDueTimer(1020), tick) << "TakeDueTimer still answers it";
  StartTimer(tick, 1025);
  EXPECT_TRUE(TimerAwake(tick)) << "a start ends the rest";
  EXPECT_EQ(NextWake(), 1035);

  PauseTimerClock(1030);
  EXPECT_FALSE(TimerAwake(tick));
  EXPECT_FALSE(NextWake());
}

}  // namespace
}  // namespace kv::platform
