// SIGINT and SIGTERM ask the app to end. The handler only records which signal came and writes
// a byte that a thread of this class reads; that thread wakes the loop's wait for input, so the
// backend reads the signal at once, however long the wait was to be, and ends the run loop as
// closing the window does: whoever drives the run can tell a run that was stopped from one that
// ended by itself.
#pragma once

#include <functional>
#include <mutex>
#include <thread>

namespace kiln {

class StopSignals {
 public:
  // Takes SIGINT and SIGTERM over (SDL must be told to install none of its own).
  StopSignals();
  // Puts back the handlers that were there before.
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // What ends the loop's wait when a stop signal comes, called on this class's thread (a signal
  // handler may call nothing that locks or allocates). Null: nothing.
  void setWake(std::function<void()> wake);

  // The first stop signal received since the handlers were installed, or 0.
  static int received();

 private:
  void watch();

  int pipe_[2] = {-1, -1};
  std::mutex mutex_;
  std::function<void()> wake_;
  std::thread watcher_;
};

}  // namespace kiln
