// When a sound device may rest. An open device pulls silence for ever while nothing plays: its
// thread wakes tens or hundreds of times a second, and a sound server with it. Once no channel
// has played for a while the device rests (paused or closed, as its backend does it), and it
// is back before the next play starts.
#pragma once

#include <functional>
#include <memory>

#include "kiln/core/run_loop.h"

namespace kiln {

class DeviceRest {
 public:
  // The tail of the last sound (a buffer or two on its way to the speaker) is out well before
  // this; a sequence of sounds with short gaps keeps the device awake.
  static constexpr double kRestAfterMs = 1000;

  // `rest` stops the device; `wake` brings it back, false when it cannot (the caller then
  // plays silently).
  DeviceRest(RunLoop& loop, std::function<void()> rest, std::function<bool()> wake,
             double restAfterMs = kRestAfterMs);
  // Touches no loop: the loop may be gone first. A rest still on its clock does nothing then.
  ~DeviceRest() = default;
  DeviceRest(const DeviceRest&) = delete;
  DeviceRest& operator=(const DeviceRest&) = delete;

  // Before a play: the device is kept awake, woken when it rests. False when it cannot wake.
  bool needed();
  // No channel plays any more: the device rests once none has played for the rest delay.
  void idle();
  bool resting() const { return resting_; }

 private:
  RunLoop& loop_;
  std::function<void()> rest_;
  std::function<bool()> wake_;
  double restAfterMs_;
  TimerId timer_ = 0;
  bool resting_ = false;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace kiln
