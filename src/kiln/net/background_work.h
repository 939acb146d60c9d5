// Work run off the run loop's thread, each piece on a thread of its own, whose result is
// delivered on the loop. On the virtual clock a piece in flight is waited for before time moves
// on (external work), so a headless run sees its result at the moment a real one would.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kiln {

class RunLoop;

// Runs on the worker's thread and answers what to run on the loop's thread afterwards.
using BackgroundJob = std::function<std::function<void()>()>;

class BackgroundWork {
 public:
  explicit BackgroundWork(RunLoop& loop);
  // Waits for the pieces in flight (each must be bounded, as HTTP is by its time-outs); their
  // results are dropped.
  ~BackgroundWork();
  BackgroundWork(const BackgroundWork&) = delete;
  BackgroundWork& operator=(const BackgroundWork&) = delete;

  // Starts `job` now; what it answers runs on the loop in a later turn, unless this is gone.
  void run(BackgroundJob job);

 private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> finished;
  };
  void joinFinished();

  RunLoop& loop_;
  std::mutex mutex_;
  std::vector<Worker> workers_;
  std::shared_ptr<BackgroundWork*> alive_;
};

}  // namespace kiln
