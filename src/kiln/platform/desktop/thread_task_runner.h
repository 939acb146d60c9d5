// The desktop's task runner: a pool of at most `maxWorkers` threads, started as work comes (an
// engine that never sends a request starts none) and kept for the next task. Shutting down (or
// destroying it) drops the tasks not started and joins every worker: no thread outlives it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "kiln/platform/task_runner.h"

namespace kiln {

class ThreadTaskRunner : public TaskRunner {
 public:
  // Requests wait on the network, not the processor: a few may stall at once without holding
  // up the rest.
  static constexpr std::size_t kDefaultWorkers = 8;

  explicit ThreadTaskRunner(std::size_t maxWorkers = kDefaultWorkers);
  ~ThreadTaskRunner() override;
  ThreadTaskRunner(const ThreadTaskRunner&) = delete;
  ThreadTaskRunner& operator=(const ThreadTaskRunner&) = delete;

  // After shutdown a task is dropped at once. Throws std::system_error, keeping nothing, when
  // no worker is there and none can be started.
  void run(std::function<void()> task) override;
  // Drops the tasks not started, waits for those running. Called on no worker.
  void shutdown();
  std::size_t workerCount();

 private:
  void work();
  void startWorker();  // with the lock held

  const std::size_t maxWorkers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> workers_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace kiln
