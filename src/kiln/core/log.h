// Where the engine's own messages go. The app points the sink at its debug log; until then
// messages go to standard error.
#pragma once

#include <exception>
#include <functional>
#include <string>

namespace kiln {

enum class LogLevel { Error, Warn, Info, Debug };

using LogSink = std::function<void(LogLevel, const std::string&)>;

void setLogSink(LogSink sink);  // an empty sink restores standard error
void log(LogLevel level, const std::string& message);

// Logs a message only the first time this exact text is logged in the run.
void logOnce(LogLevel level, const std::string& message);

// The text of an exception caught as exception_ptr ("unknown exception" for non-std ones).
std::string describeException(std::exception_ptr e);

}  // namespace kiln
