// Clocks. The run loop reads time only through a Clock; nothing else reads the wall clock:
// what must know the time without a Clock at hand (a child process that keeps its answer, a
// time-out while waiting on one) asks the functions below, which are the only readers.
#pragma once

#include <chrono>
#include <ctime>
#include <string>

namespace kiln {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since the clock started.
  virtual double nowMs() const = 0;
  // Seconds since the epoch, for dates in log lines.
  virtual std::time_t wallTime() const = 0;
  // True when time moves only on request.
  virtual bool isVirtual() const = 0;
};

class RealClock final : public Clock {
 public:
  RealClock();
  double nowMs() const override;
  std::time_t wallTime() const override;
  bool isVirtual() const override { return false; }

 private:
  std::chrono::steady_clock::time_point start_;
};

// Seconds since the epoch, from the machine's clock.
std::time_t wallClockSeconds();
// Milliseconds on a clock that never jumps (from an unspecified start): for time-outs.
double steadyMs();
// `when` in the machine's time zone, laid out by strftime's `format`.
std::string formatLocalTime(std::time_t when, const char* format);

// CPU milliseconds the whole process has used, on every thread (a GL rasteriser or a mixer works
// on threads of its own). Measures cost, never time: no clock of the app depends on it.
double processCpuMs();

// Time that moves only when told; its wall time is a fixed epoch plus the elapsed time, so a
// run reads the same dates every time.
class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(std::time_t epoch = 1767225600 /* 2026-01-01 00:00 UTC */)
      : epoch_(epoch) {}
  double nowMs() const override { return now_; }
  std::time_t wallTime() const override { return epoch_ + static_cast<std::time_t>(now_ / 1000); }
  bool isVirtual() const override { return true; }

  // Moves time forward to `ms`; time never runs backwards.
  void advanceTo(double ms) {
    if (ms > now_) now_ = ms;
  }
  void setEpoch(std::time_t epoch) { epoch_ = epoch; }

 private:
  std::time_t epoch_;
  double now_ = 0;
};

}  // namespace kiln
