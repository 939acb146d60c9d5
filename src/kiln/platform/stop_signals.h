// SIGINT and SIGTERM ask the app to end (on the desktop: platform/desktop/stop_signals.cpp; a
// page has no signals, and platform/web's StopSignals hears none). The handler only records which
// signal came and writes a byte that a thread of this class reads; that thread wakes the loop's
// wait for input, so the backend reads the signal at once, however long the wait was to be, and
// ends the run loop as closing the window does: whoever drives the run can tell a run that was
// stopped from one that ended by itself.
#pragma once

#include <functional>
#include <memory>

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
  struct Watch;  // the pipe and the thread reading it, where the platform has them
  std::unique_ptr<Watch> watch_;
};

}  // namespace kiln
