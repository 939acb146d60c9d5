// One-shot and repeating timers on the run loop's clock.
//
// Timers due at one moment run in the order of their due time, then of their creation. A timer
// posted during a turn never runs in that same turn: a zero-delay timer runs on a later turn,
// after the code that posted it has returned.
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
  Scheduler(const Clock& clock, ErrorHandler onError);

  // Runs `fn` once, `delayMs` from now (a negative delay counts as zero).
  TimerId after(double delayMs, Callback fn);
  // Runs `fn` every `intervalMs` (at least 1 ms), `count` times, or until cancelled when 0.
  TimerId every(double intervalMs, Callback fn, int count = 0);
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
};

}  // namespace kiln
