// Work run off the run loop's thread through the platform's task runner, whose result is
// delivered on the loop. On the virtual clock a piece in flight is waited for before time moves
// on (external work), so a headless run sees its result at the moment a real one would. What a
// piece logs is written on the loop (LogToLoop), and what it throws is reported there, through
// the loop's error handler, as a handler's error would be.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace kiln {

class RunLoop;
class TaskRunner;

// Runs on a worker thread and answers what to run on the loop's thread afterwards.
using BackgroundJob = std::function<std::function<void()>()>;

class BackgroundWork {
 public:
  // Both must outlive it.
  BackgroundWork(RunLoop& loop, TaskRunner& runner);
  // Waits for its pieces in flight, started or still queued (each must be bounded, as HTTP is
  // by its time-outs); their results are dropped.
  ~BackgroundWork();
  BackgroundWork(const BackgroundWork&) = delete;
  BackgroundWork& operator=(const BackgroundWork&) = delete;

  // Hands `job` to the runner; what it answers runs on the loop in a later turn, unless this is
  // gone by then.
  void run(BackgroundJob job);

  // Hands a started job what to run on the loop when it ends; once, on any thread.
  using Finish = std::function<void(std::function<void()> deliver)>;
  // Starts work that goes on by itself (a request a browser's fetch runs, no thread needed) and
  // answers how to stop it; the stop must destroy `finish` uncalled.
  using StartedJob = std::function<std::function<void()>(Finish finish)>;
  // Runs `job` now, on the calling (loop) thread; what it finishes with runs on the loop in a
  // later turn, unless this is gone by then. Going, this stops such work still running rather
  // than waiting for it: on a page's one thread it could never end while this waits.
  void start(StartedJob job);

  // What pieces in flight and the owner share: the owner waits on it for the last to end.
  struct Pieces {
    std::mutex mutex;
    std::condition_variable ended;
    int inFlight = 0;
    std::atomic<bool> closed{false};
    // How to stop each started job still running, by its number.
    std::map<std::uint64_t, std::function<void()>> stops;
    std::uint64_t lastStarted = 0;
  };

 private:
  RunLoop& loop_;
  TaskRunner& runner_;
  std::shared_ptr<Pieces> pieces_;
};

}  // namespace kiln
