// A wait that ends when its time is up or when another thread wakes it: one sleep for the whole
// time. Offscreen, SDL has no way to sleep until an event comes and polls every millisecond
// instead; the offscreen backend on the real clock waits here, woken by what ends SDL's wait
// (work posted to the loop, a sound that ended, a stop signal).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace kiln {

class WakeableWait {
 public:
  // How a wait sleeps: `ms` at most, or until woken. For tests; the default sleeps on a
  // condition variable.
  using Sleep = std::function<void(double ms)>;

  WakeableWait() = default;
  explicit WakeableWait(Sleep sleep) : sleep_(std::move(sleep)) {}

  // A wait this long or longer (infinity among them) lasts until woken.
  static constexpr double kForeverMs = 1e12;

  // Returns at once when woken since the last wait.
  void wait(double ms);
  // On any thread.
  void wake();
  // How many times a wait has slept.
  std::uint64_t sleeps() const { return sleeps_; }

 private:
  std::mutex mutex_;
  std::condition_variable woken_;
  bool pending_ = false;
  Sleep sleep_;
  std::uint64_t sleeps_ = 0;
};

}  // namespace kiln
