#include "kiln/core/scheduler.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kiln/core/clock.h"

namespace kiln {
namespace {

struct SchedulerTest : ::testing::Test {
  VirtualClock clock;
  std::vector<std::string> errors;
  Scheduler timers{clock, [this](std::exception_ptr) { errors.push_back("error"); }};
  std::vector<std::string> log;

  // Runs turns at `ms` until nothing more is due there.
  void runAt(double ms) {
    clock.advanceTo(ms);
    do timers.runDue();
    while (timers.hasDue());
  }
};

TEST_F(SchedulerTest, EqualDueTimesRunInCreationOrderAfterEarlierDueTimes) {
  timers.after(20, [&] { log.push_back("b20"); });
  timers.after(10, [&] { log.push_back("a10"); });
  timers.after(20, [&] { log.push_back("c20"); });
  clock.advanceTo(30);
  timers.runDue();
  EXPECT_EQ(log, (std::vector<std::string>{"a10", "b20", "c20"}));
}

TEST_F(SchedulerTest, ZeroDelayRunsOnALaterTurnAfterThePosterReturns) {
  timers.defer([&] {
    timers.defer([&] { log.push_back("inner"); });
    log.push_back("outer-end");
  });
  timers.runDue();
  EXPECT_EQ(log, (std::vector<std::string>{"outer-end"}));
  timers.runDue();
  EXPECT_EQ(log, (std::vector<std::string>{"outer-end", "inner"}));
}

TEST_F(SchedulerTest, TimerPostedFromATimerRunsAfterTheOthersDueThen) {
  timers.after(10, [&] {
    log.push_back("first");
    timers.after(0, [&] { log.push_back("posted"); });
  });
  timers.after(10, [&] { log.push_back("second"); });
  runAt(10);
  EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "posted"}));
}

TEST_F(SchedulerTest, CancellingATimerDueInTheSameTurnStopsIt) {
  TimerId victim = 0;
  timers.after(10, [&] {
    log.push_back("canceller");
    EXPECT_TRUE(timers.cancel(victim));
  });
  victim = timers.after(10, [&] { log.push_back("victim"); });
  runAt(10);
  EXPECT_EQ(log, (std::vector<std::string>{"canceller"}));
  EXPECT_FALSE(timers.cancel(victim));
}

TEST_F(SchedulerTest, RepeatingTimerRunsItsCountAndCanCancelItself) {
  int ticks = 0;
  timers.every(
      100, [&] { ++ticks; }, 3);
  TimerId forever = 0;
  int selfTicks = 0;
  forever = timers.every(100, [&] {
    if (++selfTicks == 2) timers.cancel(forever);
  });
  for (int t = 100; t <= 1000; t += 100) runAt(t);
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(selfTicks, 2);
  EXPECT_EQ(timers.pendingCount(), 0u);
}

TEST_F(SchedulerTest, RepeatsKeepTheirPhaseAndCreationOrder) {
  timers.every(50, [&] { log.push_back("repeat@" + std::to_string(int(clock.nowMs()))); });
  timers.after(100, [&] { log.push_back("once@100"); });
  runAt(50);
  runAt(100);
  EXPECT_EQ(log, (std::vector<std::string>{"repeat@50", "repeat@100", "once@100"}));
}

TEST_F(SchedulerTest, AThrowingTimerIsReportedAndTheOthersStillRun) {
  timers.after(5, [] { throw std::runtime_error("boom"); });
  timers.after(5, [&] { log.push_back("after"); });
  runAt(5);
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(log, (std::vector<std::string>{"after"}));
}

// While a timer's callback runs, a repeat is still pending (and counted) and a one-shot is
// not; a repeat that cancels itself keeps its captured state alive to the end of the call.
TEST_F(SchedulerTest, ATimerSeesItsOwnStateFromInsideItsCallback) {
  std::vector<std::string> seen;
  TimerId once = 0, repeat = 0;
  once = timers.after(10, [&] {
    seen.push_back("once pending=" + std::to_string(timers.isPending(once)) +
                   " count=" + std::to_string(timers.pendingCount()));
  });
  repeat = timers.every(10, [&, label = std::string(64, 'r')] {
    seen.push_back("repeat pending=" + std::to_string(timers.isPending(repeat)) +
                   " count=" + std::to_string(timers.pendingCount()));
    timers.cancel(repeat);
    seen.push_back("after cancel " + label.substr(0, 3));
  });
  runAt(10);
  runAt(20);
  EXPECT_EQ(seen, (std::vector<std::string>{"once pending=0 count=1", "repeat pending=1 count=1",
                                            "after cancel rrr"}));
  EXPECT_EQ(timers.pendingCount(), 0u);
}

TEST_F(SchedulerTest, ARepeatWhoseCallbackThrowsStillRepeats) {
  int calls = 0;
  timers.every(10, [&] {
    ++calls;
    throw std::runtime_error("boom");
  });
  for (int t = 10; t <= 30; t += 10) runAt(t);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(errors.size(), 3u);
  EXPECT_EQ(timers.pendingCount(), 1u);
}

// A step set off by a timer counts from when that timer was due, so late turns do not add up
// along a sequence; past the catch-up bound it counts from when it ran.
TEST_F(SchedulerTest, AStepSetFromALateTimerCountsFromItsDueTimeWithinTheCatchUpBound) {
  struct Case {
    const char* what;
    double late;  // how late the first timer runs
    double next;  // when the step it sets 100 ms on is due
  };
  const Case cases[] = {
      {"on time", 0, 200},
      {"a millisecond late", 1, 200},
      {"at the bound", Scheduler::kCatchUpMs, 200},
      {"past the bound: held up, not made up", Scheduler::kCatchUpMs + 1,
       200 + Scheduler::kCatchUpMs + 1},
  };
  for (const Case& k : cases) {
    VirtualClock at;
    Scheduler own(at, [](std::exception_ptr) {});
    std::optional<double> due, inside;
    own.after(100, [&] {
      inside = own.stepTime();
      own.after(100, [] {});
      due = own.nextDue();
    });
    at.advanceTo(100 + k.late);
    own.runDue();
    ASSERT_TRUE(due) << k.what;
    EXPECT_EQ(*due, k.next) << k.what;
    EXPECT_EQ(*inside, k.next - 100) << k.what;
    EXPECT_EQ(own.stepTime(), 100 + k.late) << k.what << ": outside a callback, the clock";
  }
}

TEST_F(SchedulerTest, AStepChainRunLateAtEveryTurnEndsLateOnlyByItsLastTurn) {
  // Four steps of 100 ms, each run 3 ms late, the last one a repeat and a deferral.
  std::vector<double> ran;
  timers.after(100, [&] {
    ran.push_back(clock.nowMs());
    timers.after(100, [&] {
      ran.push_back(clock.nowMs());
      timers.every(
          100, [&] { ran.push_back(clock.nowMs()); }, 2);
    });
  });
  for (int turn = 0; turn < 10 && timers.nextDue(); ++turn) runAt(*timers.nextDue() + 3);
  EXPECT_EQ(ran, (std::vector<double>{103, 203, 303, 403}));
  // A deferral from a late callback still waits for a later turn.
  timers.after(10, [&] { timers.defer([&] { log.push_back("deferred"); }); });
  clock.advanceTo(clock.nowMs() + 15);
  timers.runDue();
  EXPECT_TRUE(log.empty());
  timers.runDue();
  EXPECT_EQ(log, std::vector<std::string>{"deferred"});
}

}  // namespace
}  // namespace kiln
