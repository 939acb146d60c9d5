/*
 * Rests a sound device after a quiet delay: idle starts the countdown, and needed cancels it and
 * wakes the device if it already rests.
 */
#include "kiln/audio/device_rest.h"

namespace kiln {

DeviceRest::DeviceRest(RunLoop& loop, std::function<void()> rest, std::function<bool()> wake,
                       double restAfterMs)
    : loop_(loop), rest_(std::move(rest)), wake_(std::move(wake)), restAfterMs_(restAfterMs) {}

bool DeviceRest::needed() {
  loop_.timers().cancel(timer_);
  timer_ = 0;
  if (!resting_) return true;
  // A failed wake leaves it resting, so the next play tries again.
  resting_ = !wake_();
  return !resting_;
}

void DeviceRest::idle() {
  if (resting_) return;
  loop_.timers().cancel(timer_);
  timer_ = loop_.timers().after(restAfterMs_, [this, alive = std::weak_ptr<int>(alive_)] {
    if (alive.expired()) return;
    timer_ = 0;
    rest_();
    resting_ = true;
  });
}

}  // namespace kiln
