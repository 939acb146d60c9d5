#include "kiln/core/clock.h"

#include <time.h>

namespace kiln {

RealClock::RealClock() : start_(std::chrono::steady_clock::now()) {}

double RealClock::nowMs() const {
  auto elapsed = std::chrono::steady_clock::now() - start_;
  return std::chrono::duration<double, std::milli>(elapsed).count();
}

std::time_t RealClock::wallTime() const {
  return std::time(nullptr);
}

double processCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

}  // namespace kiln
