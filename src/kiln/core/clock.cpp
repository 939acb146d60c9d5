/*
 * Reads time from the standard library and POSIX. Elapsed milliseconds come from the steady clock,
 * which a change to the system date does not move, while dates come from std::time.
 */
#include "kiln/core/clock.h"

#include <time.h>

namespace kiln {

RealClock::RealClock() : start_(std::chrono::steady_clock::now()) {}

double RealClock::nowMs() const {
  auto elapsed = std::chrono::steady_clock::now() - start_;
  return std::chrono::duration<double, std::milli>(elapsed).count();
}

std::time_t RealClock::wallTime() const {
  return wallClockSeconds();
}

std::time_t wallClockSeconds() {
  return std::time(nullptr);
}

double steadyMs() {
  auto since = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration<double, std::milli>(since).count();
}

std::string formatLocalTime(std::time_t when, const char* format) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[128];
  // Text that would not fit in 127 characters makes strftime return 0, so the caller gets an empty
  // string.
  std::size_t n = std::strftime(text, sizeof text, format, &local);
  return std::string(text, n);
}

double processCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

}  // namespace kiln
