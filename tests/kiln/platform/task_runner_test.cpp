// Work off the loop: the desktop's task runner (a bounded pool, joined at shutdown) and
// BackgroundWork above it, which brings each result, each log line and each failure back to
// the loop's thread. Workers are held at a gate the test opens, never timed.
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "kiln/core/clock.h"
#include "kiln/core/log.h"
#include "kiln/core/run_loop.h"
#include "kiln/net/background_work.h"
#include "kiln/platform/desktop/thread_task_runner.h"

namespace kiln {
namespace {

// A count that threads raise and others wait for.
class Latch {
 public:
  void add() {
    std::lock_guard lock(mutex_);
    ++count_;
    changed_.notify_all();
  }
  void waitFor(int count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return count_ >= count; });
  }
  int count() {
    std::lock_guard lock(mutex_);
    return count_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;
};

// Holds workers until the test opens it.
class Gate {
 public:
  void pass() {
    std::unique_lock lock(mutex_);
    opened_.wait(lock, [&] { return open_; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

// A capture that says when the task holding it lets go of it.
std::shared_ptr<int> token(Latch& released) {
  return std::shared_ptr<int>(new int(0), [&released](int* p) {
    delete p;
    released.add();
  });
}

TEST(ThreadTaskRunnerTest, TasksRunOnWorkersNeverMoreThanTheBound) {
  ThreadTaskRunner runner(2);
  Gate gate;
  Latch started, done;
  std::mutex idsMutex;
  std::set<std::thread::id> ids;
  for (int i = 0; i < 5; ++i) {
    runner.run([&] {
      started.add();
      gate.pass();
      {
        std::lock_guard lock(idsMutex);
        ids.insert(std::this_thread::get_id());
      }
      done.add();
    });
    // The bound itself, then past it: the third task waits for a worker instead of adding one.
    EXPECT_EQ(runner.workerCount(), std::min<std::size_t>(i + 1, 2)) << "after task " << i;
  }
  started.waitFor(2);
  EXPECT_EQ(started.count(), 2);  // the others wait in the queue
  gate.open();
  done.waitFor(5);
  EXPECT_EQ(runner.workerCount(), 2u);
  EXPECT_LE(ids.size(), 2u);
  EXPECT_EQ(ids.count(std::this_thread::get_id()), 0u);
}

TEST(ThreadTaskRunnerTest, ShutdownDropsWhatHasNotStartedAndJoinsWhatRuns) {
  ThreadTaskRunner runner(1);
  Gate gate;
  Latch started, released, ranLate;
  bool finished = false;
  runner.run([&] {
    started.add();
    gate.pass();
    finished = true;
  });
  runner.run([&, held = token(released)] { ranLate.add(); });
  started.waitFor(1);
  std::thread stopper([&] { runner.shutdown(); });
  released.waitFor(1);  // the queued task is let go of while the first still runs
  gate.open();
  stopper.join();
  EXPECT_TRUE(finished);  // joined: its work was over when shutdown returned
  EXPECT_EQ(ranLate.count(), 0);
  EXPECT_EQ(runner.workerCount(), 0u);

  // After shutdown a task is let go of at once, unrun.
  runner.run([&, held = token(released)] { ranLate.add(); });
  EXPECT_EQ(released.count(), 2);
  EXPECT_EQ(ranLate.count(), 0);
}

TEST(ThreadTaskRunnerTest, ATaskThatThrowsLeavesTheWorkerRunning) {
  ThreadTaskRunner runner(1);
  Latch done;
  runner.run([] { throw std::runtime_error("a task that fails"); });
  runner.run([&] { done.add(); });
  done.waitFor(1);
  EXPECT_EQ(runner.workerCount(), 1u);
}

class BackgroundWorkTest : public ::testing::Test {
 protected:
  void TearDown() override { setLogSink({}); }

  VirtualClock clock;
  RunLoop loop{clock};
  ThreadTaskRunner runner{2};
  const std::thread::id loopThread = std::this_thread::get_id();
};

TEST_F(BackgroundWorkTest, TheResultComesBackOnTheLoopBeforeTimeMovesOn) {
  BackgroundWork work(loop, runner);
  std::thread::id workedOn, deliveredOn;
  double deliveredAt = -1;
  work.run([&]() -> std::function<void()> {
    workedOn = std::this_thread::get_id();
    return [&] {
      deliveredOn = std::this_thread::get_id();
      deliveredAt = loop.now();
    };
  });
  EXPECT_EQ(deliveredAt, -1);  // never in the call that starts it
  loop.runFor(1000);
  EXPECT_EQ(deliveredAt, 0);
  EXPECT_EQ(deliveredOn, loopThread);
  EXPECT_NE(workedOn, loopThread);
  EXPECT_EQ(loop.now(), 1000);
}

TEST_F(BackgroundWorkTest, WhatAWorkerLogsIsWrittenOnTheLoopInOrder) {
  std::vector<std::string> lines;
  std::vector<std::thread::id> threads;
  setLogSink([&](LogLevel, const std::string& m) {
    lines.push_back(m);
    threads.push_back(std::this_thread::get_id());
  });
  BackgroundWork work(loop, runner);
  Latch logged;
  // Once in the process: a repeated run of the test says it afresh.
  static int runs = 0;
  const std::string once = "once from the worker, run " + std::to_string(++runs);
  work.run([&]() -> std::function<void()> {
    log(LogLevel::Warn, "from the worker");
    logOnce(LogLevel::Info, once);
    logged.add();
    return [] { log(LogLevel::Info, "delivered"); };
  });
  logged.waitFor(1);
  EXPECT_TRUE(lines.empty()) << "the sink ran off the loop: " << lines[0];
  loop.runFor(0);
  EXPECT_EQ(lines, (std::vector<std::string>{"from the worker", once, "delivered"}));
  for (auto id : threads) EXPECT_EQ(id, loopThread);
  // The loop's own thread still writes at once.
  log(LogLevel::Info, "on the loop");
  EXPECT_EQ(lines.back(), "on the loop");
}

TEST_F(BackgroundWorkTest, AFailingTaskIsReportedOnTheLoopAndTheLoopGoesOn) {
  std::vector<std::string> errors;
  std::vector<std::thread::id> threads;
  loop.setErrorHandler([&](std::exception_ptr e) {
    errors.push_back(describeException(e));
    threads.push_back(std::this_thread::get_id());
  });
  int later = 0;
  loop.timers().after(5, [&] { ++later; });
  BackgroundWork work(loop, runner);
  work.run([]() -> std::function<void()> { throw std::runtime_error("the disk is full"); });
  loop.runFor(10);
  EXPECT_EQ(errors, std::vector<std::string>{"the disk is full"});
  EXPECT_EQ(threads, std::vector<std::thread::id>{loopThread});
  EXPECT_EQ(later, 1);
}

TEST_F(BackgroundWorkTest, AResultAfterItsOwnerIsGoneIsDropped) {
  int delivered = 0;
  bool worked = false;
  {
    BackgroundWork work(loop, runner);
    work.run([&]() -> std::function<void()> {
      worked = true;
      return [&] { ++delivered; };
    });
  }  // waits for the piece in flight: its result is posted, to no one
  EXPECT_TRUE(worked);
  loop.runFor(0);
  EXPECT_EQ(delivered, 0);
}

TEST_F(BackgroundWorkTest, WorkTheRunnerDropsEndsTheLoopsWaitForIt) {
  runner.shutdown();
  BackgroundWork work(loop, runner);
  bool worked = false;
  work.run([&]() -> std::function<void()> {
    worked = true;
    return {};
  });
  loop.runFor(100);  // would wait for ever for work that never ends
  EXPECT_EQ(loop.now(), 100);
  EXPECT_FALSE(worked);
}

}  // namespace
}  // namespace kiln
