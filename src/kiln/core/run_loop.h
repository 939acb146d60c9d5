// The single-threaded run loop and the fixed order of one turn.
//
// Each turn, in this order:
//   1. input:   the backend's pending input events are dispatched;
//   2. posted:  work posted from other threads (audio completions, downloads) runs;
//   3. timers:  timers due now run, by due time then creation (see Scheduler);
//   4. frame:   when a 60 Hz frame slot has come: frame listeners, then the frame systems
//               (transitions, physics) in the order they were added;
//   5. draw:    the backend draws the display tree when it changed.
// On the real clock the loop waits for the next frame slot only while a frame has work (a frame
// listener, or a frame system that says it is busy); otherwise it sleeps until the next timer
// or input, so an idle screen costs nothing. The virtual clock stops at every slot, as before.
// Whatever a handler throws is caught, reported to the error handler, and the turn goes on.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "kiln/core/clock.h"
#include "kiln/core/listener_list.h"
#include "kiln/core/scheduler.h"

namespace kiln {

struct FrameInfo {
  double time;   // clock time of this frame, ms
  double delta;  // ms since the previous frame
  std::uint64_t index;
};

using FrameListener = std::function<void(const FrameInfo&)>;

struct TurnHooks {
  std::function<void()> pollInput;
  std::function<void()> draw;
  // Blocks until input arrives or `timeoutMs` passes (real clock only); an infinite timeout
  // waits for input (or a wake) alone.
  std::function<void(double timeoutMs)> waitForInput;
};

class RunLoop {
 public:
  static constexpr double kFrameMs = 1000.0 / 60.0;

  explicit RunLoop(Clock& clock);

  Clock& clock() { return clock_; }
  Scheduler& timers() { return timers_; }
  double now() const { return clock_.nowMs(); }

  void setHooks(TurnHooks hooks) { hooks_ = std::move(hooks); }
  // Receives every exception that escapes a handler run by the loop.
  void setErrorHandler(ErrorHandler handler) { onError_ = std::move(handler); }
  void reportError(std::exception_ptr e);
  // Runs `fn`, reporting what it throws instead of letting it escape.
  void guarded(const std::function<void()>& fn);

  // Per-frame listeners, run at every frame before the frame systems.
  ListenerId addFrameListener(FrameListener fn);
  void removeFrameListener(ListenerId id);
  // Engine systems stepped each frame after the listeners (transitions, physics). `busy`
  // tells whether the system has work at the next frame; a system without one always has.
  void addFrameSystem(FrameListener fn, std::function<bool()> busy = nullptr);
  // Whether the next frame has work: a frame listener, or a busy frame system.
  bool framesWanted() const;

  // Thread-safe: runs `fn` on the loop's thread in a later turn, and wakes the loop's wait.
  void post(Callback fn);
  // How a post ends a backend's wait for input (an event pushed to its queue); called on the
  // posting thread. Without one, a post ends only the loop's own wait.
  void setWaker(std::function<void()> wake);
  // Thread-safe: work in flight on another thread that will post its result. On the virtual
  // clock, time does not move on while such work is in flight.
  void beginExternalWork();
  void endExternalWork();

  // One turn at the current time. `forceFrame` runs the frame even when its slot has not come
  // (timing runs that measure frames back to back).
  void turn(bool forceFrame = false);

  // Virtual clock: runs turns, moving time from event to event, until `ms` later.
  // Real clock: runs turns for `ms` of real time, waiting for input in between.
  void runFor(double ms);
  // Real clock: runs until quit(). Nothing wakes it but timers, frames, input and posts: it
  // hands the backend a wait without end (infinity) when nothing is due.
  void run();

  // Ends the run; the first status asked for is the one the run ends with.
  void quit(int status = 0);
  // Ends the run with a failure status, also when a clean quit was asked for before.
  void fail(int status);
  bool quitting() const { return quitting_; }
  int exitStatus() const { return exitStatus_; }
  std::uint64_t frameCount() const { return frameIndex_; }

 private:
  bool runPosted();
  void runFrameIfDue(bool force = false);
  bool hasWorkNow();
  double nextWake() const;
  void waitForExternalWork();

  Clock& clock_;
  ErrorHandler onError_;
  Scheduler timers_;
  TurnHooks hooks_;

  ListenerList<FrameListener> frameListeners_;
  struct FrameSystem {
    FrameListener step;
    std::function<bool()> busy;
  };
  std::vector<FrameSystem> frameSystems_;
  std::uint64_t frameIndex_ = 0;
  double lastFrameTime_ = 0;

  std::mutex postMutex_;
  std::condition_variable postSignal_;
  std::deque<Callback> posted_;
  std::function<void()> waker_;
  int externalWork_ = 0;

  bool quitting_ = false;
  int exitStatus_ = 0;
};

}  // namespace kiln
