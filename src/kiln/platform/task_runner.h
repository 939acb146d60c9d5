// Work off the run loop's thread: the platform's contract. A runner runs each task it is given
// once, on a worker thread of its own (a bounded pool, or one worker), never on the caller's.
// Loop-side code does not use it directly but through BackgroundWork (net/background_work.h),
// which posts each result back to the loop and keeps the virtual clock waiting for it.
#pragma once

#include <functional>

namespace kiln {

class TaskRunner {
 public:
  virtual ~TaskRunner() = default;

  // Runs `task` later on a worker. The runner destroys the task as soon as it has run (what it
  // holds is released then, on the worker), or without running it when the runner shuts down
  // first: anything a task must do in every case belongs in what its captures release.
  virtual void run(std::function<void()> task) = 0;
};

}  // namespace kiln
