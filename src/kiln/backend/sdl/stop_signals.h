// SIGINT and SIGTERM ask the app to end. The handler only records which signal came; the
// backend reads it on its next turn and ends the run loop as closing the window does, so that
// whoever drives the run can tell a run that was stopped from one that ended by itself.
#pragma once

namespace kiln {

class StopSignals {
 public:
  // Takes SIGINT and SIGTERM over (SDL must be told to install none of its own).
  StopSignals();
  // Puts back the handlers that were there before.
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The first stop signal received since the handlers were installed, or 0.
  static int received();
};

}  // namespace kiln
