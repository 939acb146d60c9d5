#include "kiln/core/run_loop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "kiln/core/log.h"
#include "support/headless_engine.h"

namespace kiln {
namespace {

struct RunLoopTest : ::testing::Test {
  VirtualClock clock;
  RunLoop loop{clock};
};

TEST_F(RunLoopTest, VirtualTimeStopsAtEachTimerOnItsDueTime) {
  std::vector<double> seen;
  loop.timers().after(7, [&] { seen.push_back(loop.now()); });
  loop.timers().after(1234.5, [&] { seen.push_back(loop.now()); });
  loop.runFor(2000);
  EXPECT_EQ(seen, (std::vector<double>{7, 1234.5}));
  EXPECT_EQ(loop.now(), 2000);
}

TEST_F(RunLoopTest, FramesComeAtSixtyHertz) {
  std::vector<double> times;
  loop.addFrameListener([&](const FrameInfo& f) { times.push_back(f.time); });
  loop.runFor(100);
  ASSERT_EQ(times.size(), 7u);  // 0, 16.7, ... 100
  for (std::size_t i = 0; i < times.size(); ++i) EXPECT_DOUBLE_EQ(times[i], i * RunLoop::kFrameMs);
}

// A frame that comes late is one frame, not a burst making up the slots it missed; it and the
// frames after it are numbered by their slots (the number says when a frame is), and the next
// frame keeps to the next slot.
TEST_F(RunLoopTest, ALateFrameIsOneFrameNumberedByItsSlot) {
  std::vector<FrameInfo> frames;
  loop.addFrameListener([&](const FrameInfo& f) { frames.push_back(f); });
  loop.turn();           // slot 0
  clock.advanceTo(100);  // slots 1 to 5 missed: 100 ms is slot 6 exactly
  loop.turn();
  loop.turn();
  clock.advanceTo(110);  // within slot 6: no frame
  loop.turn();
  clock.advanceTo(6 * RunLoop::kFrameMs + 25);  // late again, within slot 7
  loop.turn();
  loop.runFor(8 * RunLoop::kFrameMs + 1 - clock.nowMs());  // on to slot 8
  std::vector<std::uint64_t> slots;
  for (const auto& f : frames) slots.push_back(f.index);
  EXPECT_EQ(slots, (std::vector<std::uint64_t>{0, 6, 7, 8}));
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_DOUBLE_EQ(frames[1].time, 100);
  EXPECT_DOUBLE_EQ(frames[1].delta, 100);
  EXPECT_DOUBLE_EQ(frames[3].time, 8 * RunLoop::kFrameMs);
  EXPECT_EQ(loop.frameCount(), 9u);
}

// In a turn: input, then work posted before the turn in the order posted, then due timers, then
// the frame. Work posted during the turn (by a post or a timer) waits for the next one.
TEST_F(RunLoopTest, ATurnRunsPostsInOrderThenDueTimersThenTheFrame) {
  std::vector<std::string> order;
  loop.setHooks({.pollInput = [&] { order.push_back("input"); }, .draw = {}, .waitForInput = {}});
  loop.addFrameListener([&](const FrameInfo&) { order.push_back("frame"); });
  loop.timers().after(0, [&] {
    order.push_back("timer");
    loop.post([&] { order.push_back("posted by the timer"); });
  });
  loop.post([&] {
    order.push_back("post 1");
    loop.post([&] { order.push_back("posted by post 1"); });
  });
  loop.post([&] { order.push_back("post 2"); });
  clock.advanceTo(1);
  loop.turn();
  order.push_back("|");
  loop.turn();
  EXPECT_EQ(order, (std::vector<std::string>{"input", "post 1", "post 2", "timer", "frame", "|",
                                             "input", "posted by post 1", "posted by the timer"}));
}

// A real-time clock that moves only as far as the loop asks to wait: each wait is seen.
class WaitedClock final : public Clock {
 public:
  double nowMs() const override { return now; }
  std::time_t wallTime() const override { return 0; }
  bool isVirtual() const override { return false; }
  double now = 0;
};

TEST(RealTimeLoop, WithoutFrameWorkItSleepsUntilTheNextTimer) {
  struct Case {
    const char* what;
    bool listener;
    bool systemBusy;
    std::size_t mostWaits;  // in one second with a timer at 500 ms
  };
  const Case cases[] = {
      {"idle: woken by the timer and the end only", false, false, 2},
      {"a busy frame system: every frame slot", false, true, 70},
      {"a frame listener: every frame slot", true, false, 70},
  };
  for (const Case& k : cases) {
    WaitedClock clock;
    RunLoop loop(clock);
    std::vector<double> waits;
    bool fired = false;
    loop.setHooks({.pollInput = nullptr, .draw = nullptr, .waitForInput = [&](double ms) {
                     waits.push_back(ms);
                     clock.now += ms;
                   }});
    std::size_t frames = 0;
    loop.addFrameSystem([&](const FrameInfo&) { ++frames; }, [&] { return k.systemBusy; });
    if (k.listener) loop.addFrameListener([](const FrameInfo&) {});
    loop.timers().after(500, [&] { fired = clock.now >= 500; });
    loop.runFor(1000);
    EXPECT_TRUE(fired) << k.what;
    EXPECT_LE(waits.size(), k.mostWaits) << k.what;
    if (k.mostWaits > 2) {
      EXPECT_GE(waits.size(), 55u) << k.what;
      EXPECT_GE(frames, 55u) << k.what;
    }
  }
}

TEST(RealTimeLoop, RunningWithNothingDueWaitsOnceWithoutEnd) {
  WaitedClock clock;
  RunLoop loop(clock);
  std::vector<double> waits;
  loop.setHooks({.pollInput = nullptr, .draw = nullptr, .waitForInput = [&](double ms) {
                   waits.push_back(ms);
                   if (waits.size() > 1) {
                     clock.now += ms;
                     return;
                   }
                   clock.now += 5000;  // input came after five seconds: a timer for later
                   loop.timers().after(250, [&] { loop.quit(); });
                 }});
  loop.run();
  // No wake-up a second to look for a reason to end: one wait until the input, one to the timer,
  // and none once the timer has asked the loop to end.
  ASSERT_EQ(waits.size(), 2u);
  EXPECT_TRUE(std::isinf(waits[0]));
  EXPECT_EQ(waits[1], 250);
}

TEST_F(RunLoopTest, AHandlerThatThrowsIsLoggedAndTheLoopCarriesOn) {
  std::vector<std::string> reported;
  loop.setErrorHandler([&](std::exception_ptr e) { reported.push_back(describeException(e)); });
  int frames = 0;
  loop.addFrameListener([&](const FrameInfo&) {
    ++frames;
    throw std::runtime_error("frame fault");
  });
  loop.timers().after(10, [] { throw std::logic_error("timer fault"); });
  bool later = false;
  loop.timers().after(20, [&] { later = true; });
  loop.runFor(50);
  EXPECT_TRUE(later);
  EXPECT_GT(frames, 2);
  ASSERT_GE(reported.size(), 2u);
  EXPECT_NE(std::find(reported.begin(), reported.end(), "timer fault"), reported.end());
}

TEST_F(RunLoopTest, WorkPostedFromAnotherThreadRunsOnTheLoopBeforeTimeMovesOn) {
  std::thread::id loopThread = std::this_thread::get_id(), ranOn;
  double ranAt = -1;
  loop.beginExternalWork();
  std::thread worker([&] {
    loop.post([&] {
      ranOn = std::this_thread::get_id();
      ranAt = loop.now();
    });
    loop.endExternalWork();
  });
  loop.runFor(1000);
  worker.join();
  EXPECT_EQ(ranOn, loopThread);
  EXPECT_EQ(ranAt, 0);  // virtual time waited for the work in flight
}

TEST(EngineLoop, QuitEndsRunFor) {
  auto engine = testing::makeHeadlessEngine();
  engine->timers().after(100, [&] { engine->loop().quit(3); });
  engine->loop().runFor(10000);
  EXPECT_EQ(engine->now(), 100);
  EXPECT_EQ(engine->loop().exitStatus(), 3);
}

TEST(EngineLoop, TheFirstQuitSetsTheStatusButAFailureOverridesACleanOne) {
  struct Case {
    std::vector<std::pair<bool, int>> ends;  // (fail?, status) in order
    int status;
  } cases[] = {
      {{{false, 0}, {false, 3}}, 0}, {{{false, 4}, {false, 0}}, 4}, {{{false, 0}, {true, 1}}, 1},
      {{{false, 4}, {true, 1}}, 4},  {{{true, 1}, {false, 0}}, 1},
  };
  for (const auto& c : cases) {
    VirtualClock clock;
    RunLoop loop(clock);
    for (auto [fail, status] : c.ends) fail ? loop.fail(status) : loop.quit(status);
    EXPECT_TRUE(loop.quitting());
    EXPECT_EQ(loop.exitStatus(), c.status);
  }
}

}  // namespace
}  // namespace kiln
