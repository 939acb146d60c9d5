// Where the engine's own messages go. The app points the sink at its debug log; until then
// messages go to standard error. The sink runs on the loop's thread only: a message logged by
// work off the loop (inside a LogToLoop) is posted to the loop and written there.
#pragma once

#include <exception>
#include <functional>
#include <string>

namespace kiln {

class RunLoop;

enum class LogLevel { Error, Warn, Info, Debug };

using LogSink = std::function<void(LogLevel, const std::string&)>;

void setLogSink(LogSink sink);  // an empty sink restores standard error
void log(LogLevel level, const std::string& message);

// Logs a message only the first time this exact text is logged in the run.
void logOnce(LogLevel level, const std::string& message);
// A new run begins (an engine is made): what logOnce said is said again the next time.
void forgetLoggedOnce();

// While one lives on a thread, kiln::log there posts each message to `loop`, where it is
// written in a later turn (so, on the virtual clock, before time moves on). Work off the loop
// (BackgroundWork) runs inside one. They nest; the loop must outlive it.
class LogToLoop {
 public:
  explicit LogToLoop(RunLoop& loop);
  ~LogToLoop();
  LogToLoop(const LogToLoop&) = delete;
  LogToLoop& operator=(const LogToLoop&) = delete;

 private:
  RunLoop* previous_;
};

// The text of an exception caught as exception_ptr ("unknown exception" for non-std ones).
std::string describeException(std::exception_ptr e);

}  // namespace kiln
