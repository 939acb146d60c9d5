// The offscreen wait for input: one sleep for the whole wait, ended early by a wake from any
// thread, never a poll.
#include "kiln/backend/sdl/wakeable_wait.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <vector>

namespace kiln {
namespace {

TEST(WakeableWait, SleepsOnceForTheWholeWaitUnlessAWakeCameFirst) {
  struct Case {
    const char* what;
    bool wokenBefore;
    double ms;
    std::vector<double> sleeps;
  };
  const Case cases[] = {
      {"half a second to the next timer: one sleep of all of it", false, 500, {500}},
      {"ten minutes with nothing to do: still one sleep", false, 600000, {600000}},
      {"a wake came before the wait: none", true, 500, {}},
      {"nothing left to wait: none", false, 0, {}},
  };
  for (const Case& k : cases) {
    std::vector<double> slept;
    WakeableWait wait([&](double ms) { slept.push_back(ms); });
    if (k.wokenBefore) wait.wake();
    wait.wait(k.ms);
    EXPECT_EQ(slept, k.sleeps) << k.what;
    EXPECT_EQ(wait.sleeps(), k.sleeps.size()) << k.what;
  }
}

TEST(WakeableWait, AWakeIsTakenByOneWaitOnly) {
  std::vector<double> slept;
  WakeableWait wait([&](double ms) { slept.push_back(ms); });
  wait.wake();
  wait.wake();
  wait.wait(100);
  wait.wait(200);
  EXPECT_EQ(slept, std::vector<double>{200});
}

TEST(WakeableWait, AWaitWithoutEndLastsUntilWoken) {
  for (double forever : {WakeableWait::kForeverMs, std::numeric_limits<double>::infinity()}) {
    WakeableWait wait;
    std::thread waker([&] { wait.wake(); });
    wait.wait(forever);
    waker.join();
    EXPECT_LE(wait.sleeps(), 1u);
  }
}

TEST(WakeableWait, AWakeFromAnotherThreadEndsATenMinuteSleep) {
  WakeableWait wait;
  std::thread waker([&] {
    // Until the wait sleeps, a wake would only be kept for it: both orders end the wait.
    wait.wake();
  });
  wait.wait(600000);
  waker.join();
  EXPECT_LE(wait.sleeps(), 1u);
}

}  // namespace
}  // namespace kiln
