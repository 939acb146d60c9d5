// One-shot and repeating timers on the run loop's clock.
//
// Timers due at one moment run in the order of their due time, then of their creation. A timer
// posted during a turn never runs in that same turn: a zero-delay timer runs on a later turn,
// after the code that posted it has returned.
//
// A timer set from a timer's callback counts from the moment that timer was due, not from the
// moment its callback ran, when it ran at most kCatchUpMs late. On the real clock a timer runs a
// little late (its wait ends on a whole millisecond; the turn before it may have drawn a frame),
// and a sequence of steps, each set off by the end of the one before (a press, a drop, a rise,
// a sound), would otherwise add up every step's lateness. Later than that the loop was held up
// (a shot being saved, a machine stopped): the step counts from now, and nothing bursts.
// On the virtual clock timers run on their due times, and this changes nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>

#include "kiln/core/clock.h"

namespace kiln {

using TimerId = std::uint64_t;  // 0 is never a timer
using Callback = std::function<void()>;
// Receives whatever a callback throws, so one failing handler ends only itself.
using ErrorHandler = std::function<void(std::exception_ptr)>;

class Scheduler {
 public:
  static constexpr double kCatchUpMs = 20;

  Scheduler(const Clock& clock, ErrorHandler onError);

  // Runs `fn` once, `delayMs` from stepTime() (a negative delay counts as zero).
  TimerId after(double delayMs, Callback fn);
  // Runs `fn` every `intervalMs` (at least 1 ms) from stepTime(), `count` times, or until
  // cancelled when 0.
  TimerId every(double intervalMs, Callback fn, int count = 0);
  // The moment a step taken now counts from: in a timer's callback, the time that timer was due
  // (unless it ran more than kCatchUpMs late), elsewhere the clock's time.
  double stepTime() const;
  // Runs `fn` on a later turn, as soon as possible.
  TimerId defer(Callback fn) { return after(0, std::move(fn)); }

  // Cancels a pending timer; false when it already ran out or never existed. Safe from inside
  // any callback, including the timer's own.
  bool cancel(TimerId id);
  bool isPending(TimerId id) const;

  // Earliest due time among pending timers.
  std::optional<double> nextDue() const;
  // Whether some timer is due at or before now.
  bool hasDue() const;
  std::size_t pendingCount() const { return index_.size(); }

  // One turn: runs, in order, every timer that is due now and was posted before this turn.
  void runDue();

 private:
  struct Key {
    double due;
    std::uint64_t seq;
    bool operator<(const Key& o) const { return due < o.due || (due == o.due && seq < o.seq); }
  };
  struct Entry {
    TimerId id;
    Callback fn;
    double interval;     // 0 for one-shot
    int remaining;       // repeats left; 0 = for ever
    std::uint64_t turn;  // the turn in which it was (re)scheduled
  };

  TimerId insert(double due, Callback fn, double interval, int remaining, TimerId id,
                 std::uint64_t seq);

  const Clock& clock_;
  ErrorHandler onError_;
  std::map<Key, Entry> timers_;
  std::unordered_map<TimerId, Key> index_;
  std::uint64_t nextSeq_ = 1;
  TimerId nextId_ = 1;
  std::uint64_t turn_ = 0;
  std::optional<double> running_;  // the due time of the callback running, as steps count it
};

}  // namespace kiln
