/*
 * Sends a message one of three ways: a thread whose postingTo is set posts it to that loop, and
 * otherwise it goes to the sink, or to standard error when the sink is empty. postingTo is
 * thread-local, so a LogToLoop redirects only the thread that made it. logOnce drops repeated
 * texts before they reach log.
 */
#include "kiln/core/log.h"

#include <cstdio>
#include <exception>
#include <mutex>
#include <set>

#include "kiln/core/run_loop.h"

namespace kiln {
namespace {

// The loop a worker's messages go to; null on the loop's own thread (and any other).
thread_local RunLoop* postingTo = nullptr;

LogSink& sink() {
  static LogSink s;
  return s;
}

const char* levelName(LogLevel level) {
  switch (level) {
    case LogLevel::Error: return "ERROR";
    case LogLevel::Warn: return "WARN";
    case LogLevel::Info: return "INFO";
    case LogLevel::Debug: return "DEBUG";
  }
  return "?";
}

}  // namespace

void setLogSink(LogSink s) {
  sink() = std::move(s);
}

void log(LogLevel level, const std::string& message) {
  if (postingTo) {
    // Captured by value, because the callback runs after this call may have returned.
    postingTo->post([level, message] { log(level, message); });
    return;
  }
  if (sink()) {
    sink()(level, message);
    return;
  }
  std::fprintf(stderr, "kiln %s: %s\n", levelName(level), message.c_str());
}

namespace {

struct SaidOnce {
  std::mutex mutex;
  std::set<std::string> seen;
};

SaidOnce& saidOnce() {
  static SaidOnce s;
  return s;
}

}  // namespace

void logOnce(LogLevel level, const std::string& message) {
  {
    std::lock_guard lock(saidOnce().mutex);
    if (!saidOnce().seen.insert(message).second) return;
  }
  // Called with the mutex released, so a sink that itself calls logOnce does not deadlock.
  log(level, message);
}

void forgetLoggedOnce() {
  std::lock_guard lock(saidOnce().mutex);
  saidOnce().seen.clear();
}

LogToLoop::LogToLoop(RunLoop& loop) : previous_(postingTo) {
  postingTo = &loop;
}

LogToLoop::~LogToLoop() {
  postingTo = previous_;
}

std::string describeException(std::exception_ptr e) {
  try {
    if (e) std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return ex.what();
  } catch (...) {
    return "unknown exception";
  }
  return "no exception";
}

}  // namespace kiln
