#include "kiln/core/run_loop.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kiln/core/log.h"

namespace kiln {
namespace {

// Frame slots land on whole milliseconds where 60 Hz allows (every third frame is exact).
double frameTime(std::uint64_t index) {
  return static_cast<double>(index) * 1000.0 / 60.0;
}

}  // namespace

RunLoop::RunLoop(Clock& clock)
    : clock_(clock), timers_(clock, [this](std::exception_ptr e) { reportError(e); }) {}

void RunLoop::reportError(std::exception_ptr e) {
  if (onError_) {
    try {
      onError_(e);
      return;
    } catch (...) {
      // The handler itself failed: fall through to the engine log rather than escape.
    }
  }
  log(LogLevel::Error, "uncaught error in handler: " + describeException(e));
}

void RunLoop::guarded(const std::function<void()>& fn) {
  try {
    fn();
  } catch (...) {
    reportError(std::current_exception());
  }
}

ListenerId RunLoop::addFrameListener(FrameListener fn) {
  return frameListeners_.add(std::move(fn));
}

void RunLoop::removeFrameListener(ListenerId id) {
  frameListeners_.remove(id);
}

void RunLoop::addFrameSystem(FrameListener fn, std::function<bool()> busy) {
  frameSystems_.push_back({std::move(fn), std::move(busy)});
}

bool RunLoop::framesWanted() const {
  if (!frameListeners_.empty()) return true;
  return std::any_of(frameSystems_.begin(), frameSystems_.end(),
                     [](const FrameSystem& s) { return !s.busy || s.busy(); });
}

void RunLoop::post(Callback fn) {
  std::function<void()> wake;
  {
    std::lock_guard lock(postMutex_);
    posted_.push_back(std::move(fn));
    wake = waker_;
  }
  postSignal_.notify_all();
  // Outside the lock: the backend's queue has a lock of its own.
  if (wake) wake();
}

void RunLoop::setWaker(std::function<void()> wake) {
  std::lock_guard lock(postMutex_);
  waker_ = std::move(wake);
}

void RunLoop::beginExternalWork() {
  std::lock_guard lock(postMutex_);
  ++externalWork_;
}

void RunLoop::endExternalWork() {
  {
    std::lock_guard lock(postMutex_);
    --externalWork_;
  }
  postSignal_.notify_all();
}

bool RunLoop::runPosted() {
  std::deque<Callback> batch;
  {
    std::lock_guard lock(postMutex_);
    batch.swap(posted_);
  }
  for (auto& fn : batch) guarded(fn);
  return !batch.empty();
}

void RunLoop::runFrameIfDue(bool force) {
  double now = clock_.nowMs();
  double slot = frameTime(frameIndex_);
  if (now < slot && !force) return;
  // A late frame is numbered by the slot it falls in, and the next slot is the first one after
  // now: the slots it missed are not made up for.
  const auto index =
      std::max<std::uint64_t>(frameIndex_, static_cast<std::uint64_t>(now / kFrameMs));
  FrameInfo info{now, frameIndex_ == 0 ? 0 : now - lastFrameTime_, index};
  lastFrameTime_ = now;
  frameIndex_ = index + 1;
  frameListeners_.callEach([&](const FrameListener& fn) { guarded([&] { fn(info); }); });
  for (auto& system : frameSystems_) guarded([&] { system.step(info); });
}

void RunLoop::turn(bool forceFrame) {
  if (hooks_.pollInput) guarded(hooks_.pollInput);
  runPosted();
  timers_.runDue();
  runFrameIfDue(forceFrame);
  if (hooks_.draw) guarded(hooks_.draw);
}

bool RunLoop::hasWorkNow() {
  if (timers_.hasDue()) return true;
  std::lock_guard lock(postMutex_);
  return !posted_.empty();
}

double RunLoop::nextWake() const {
  double next = frameTime(frameIndex_);
  if (auto due = timers_.nextDue()) next = std::min(next, *due);
  return next;
}

void RunLoop::waitForExternalWork() {
  std::unique_lock lock(postMutex_);
  postSignal_.wait(lock, [this] { return externalWork_ == 0 || !posted_.empty(); });
}

void RunLoop::runFor(double ms) {
  const double target = clock_.nowMs() + std::max(0.0, ms);
  if (clock_.isVirtual()) {
    auto& virtualClock = static_cast<VirtualClock&>(clock_);
    while (!quitting_) {
      turn();
      if (quitting_) break;
      waitForExternalWork();
      if (hasWorkNow()) continue;
      double next = nextWake();
      if (next > target) break;
      virtualClock.advanceTo(next);
    }
    if (!quitting_) virtualClock.advanceTo(target);
    return;
  }
  while (!quitting_ && clock_.nowMs() < target) {
    turn();
    // A turn that ended the run waits for nothing more: the wait may have no end.
    if (quitting_) break;
    if (hasWorkNow()) continue;
    // With no frame work the next frame slot is no reason to wake: whatever starts some comes
    // from a timer, input or posted work, and its frame then runs at once.
    double next = framesWanted() ? nextWake() : timers_.nextDue().value_or(target);
    double wait = std::min(next, target) - clock_.nowMs();
    if (wait <= 0) continue;
    if (hooks_.waitForInput) {
      hooks_.waitForInput(wait);
    } else if (std::isfinite(wait)) {
      std::unique_lock lock(postMutex_);
      postSignal_.wait_for(lock, std::chrono::duration<double, std::milli>(wait),
                           [this] { return !posted_.empty(); });
    } else {
      std::unique_lock lock(postMutex_);
      postSignal_.wait(lock, [this] { return !posted_.empty(); });
    }
  }
}

void RunLoop::run() {
  // With nothing due the wait has no end: input, posted work or a stop signal ends it.
  while (!quitting_) runFor(std::numeric_limits<double>::infinity());
}

void RunLoop::quit(int status) {
  if (!quitting_) exitStatus_ = status;
  quitting_ = true;
}

void RunLoop::fail(int status) {
  if (!quitting_ || exitStatus_ == 0) exitStatus_ = status;
  quitting_ = true;
}

}  // namespace kiln
