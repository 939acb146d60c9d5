#include "kiln/platform/desktop/thread_task_runner.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <system_error>

#include "kiln/core/log.h"

namespace kiln {

ThreadTaskRunner::ThreadTaskRunner(std::size_t maxWorkers)
    : maxWorkers_(std::max<std::size_t>(1, maxWorkers)) {}

ThreadTaskRunner::~ThreadTaskRunner() {
  shutdown();
}

void ThreadTaskRunner::run(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      queue_.push_back(std::move(task));
      // Every queued task has an idle worker to take it, or a new one where the pool has room.
      if (queue_.size() > idle_ && workers_.size() < maxWorkers_) startWorker();
      wake_.notify_one();
      return;
    }
  }
  task = nullptr;  // dropped outside the lock: what it holds may take locks of its own
}

// Where no thread can be started the task waits for a worker already there; with none at all
// the caller hears of it, as from any thread it could not start, and the task is not kept.
void ThreadTaskRunner::startWorker() {
  try {
    workers_.emplace_back([this] { work(); });
  } catch (const std::system_error&) {
    if (!workers_.empty()) return;
    std::function<void()> task = std::move(queue_.back());
    queue_.pop_back();
    throw;
  }
}

void ThreadTaskRunner::shutdown() {
  std::deque<std::function<void()>> dropped;
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(queue_);
    workers.swap(workers_);
  }
  wake_.notify_all();
  dropped.clear();
  for (auto& worker : workers) worker.join();
}

std::size_t ThreadTaskRunner::workerCount() {
  std::lock_guard lock(mutex_);
  return workers_.size();
}

void ThreadTaskRunner::work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      ++idle_;
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      --idle_;
      if (stopping_) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    // A task reports its own failures (BackgroundWork does); one that escapes must not end the
    // process from a worker.
    try {
      task();
    } catch (...) {
      // Not kiln::log: its sink belongs to the loop's thread.
      std::fprintf(stderr, "kiln ERROR: a task off the loop failed: %s\n",
                   describeException(std::current_exception()).c_str());
    }
  }
}

}  // namespace kiln
