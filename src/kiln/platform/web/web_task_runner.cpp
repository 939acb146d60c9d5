// The task runner's contract in a browser, where the page has one thread: each task runs later
// on it, from the browser's own event loop (never inside the call that gave it), in the order
// given. Shutting down, or the runner going, drops the tasks still waiting.
#include <emscripten.h>

#include <set>

#include "kiln/platform/desktop/thread_task_runner.h"

namespace kiln {
namespace {

// The runners alive: a call the browser makes after its runner went finds it gone. (A new
// runner made at the same address takes such a call for its own first task, which then runs a
// turn sooner; its own call finds nothing left. The order of its tasks holds.)
std::set<ThreadTaskRunner*>& liveRunners() {
  static std::set<ThreadTaskRunner*> runners;
  return runners;
}

}  // namespace

// No worker is ever started, whatever `maxWorkers` allows: the tasks take turns on the page.
ThreadTaskRunner::ThreadTaskRunner(std::size_t maxWorkers) : maxWorkers_(maxWorkers) {
  (void)maxWorkers_;
  liveRunners().insert(this);
}

ThreadTaskRunner::~ThreadTaskRunner() {
  shutdown();
  liveRunners().erase(this);
}

void ThreadTaskRunner::run(std::function<void()> task) {
  if (stopping_) return;
  queue_.push_back(std::move(task));
  // A zero delay: once the code running now has returned to the browser. One call per task.
  emscripten_async_call([](void* arg) { static_cast<ThreadTaskRunner*>(arg)->work(); }, this, 0);
}

// One task, the first waiting, if the runner is still there (checked before it is touched).
void ThreadTaskRunner::work() {
  if (!liveRunners().contains(this) || queue_.empty()) return;
  std::function<void()> task = std::move(queue_.front());
  queue_.pop_front();
  task();
}

void ThreadTaskRunner::shutdown() {
  stopping_ = true;
  queue_.clear();
}

std::size_t ThreadTaskRunner::workerCount() {
  return idle_;
}  // 0: there are none

void ThreadTaskRunner::startWorker() {}

}  // namespace kiln
