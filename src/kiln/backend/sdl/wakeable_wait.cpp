/*
 * Sleeps until time runs out or wake() sets pending_ under the mutex; a wake that comes early is
 * kept for the next wait.
 */
#include "kiln/backend/sdl/wakeable_wait.h"

#include <chrono>

namespace kiln {

void WakeableWait::wait(double ms) {
  std::unique_lock lock(mutex_);
  if (!pending_ && ms > 0) {
    ++sleeps_;
    if (sleep_) {
      // Released so that wake() can take the mutex during the sleep.
      lock.unlock();
      sleep_(ms);
      lock.lock();
    } else if (ms < kForeverMs) {
      woken_.wait_for(lock, std::chrono::duration<double, std::milli>(ms),
                      [this] { return pending_; });
    } else {
      woken_.wait(lock, [this] { return pending_; });
    }
  }
  pending_ = false;
}

void WakeableWait::wake() {
  {
    std::lock_guard lock(mutex_);
    pending_ = true;
  }
  woken_.notify_all();
}

}  // namespace kiln
