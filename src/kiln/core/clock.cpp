#include "kiln/core/clock.h"

namespace kiln {

RealClock::RealClock() : start_(std::chrono::steady_clock::now()) {}

double RealClock::nowMs() const {
  auto elapsed = std::chrono::steady_clock::now() - start_;
  return std::chrono::duration<double, std::milli>(elapsed).count();
}

std::time_t RealClock::wallTime() const {
  return std::time(nullptr);
}

}  // namespace kiln
