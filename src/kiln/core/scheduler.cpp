#include "kiln/core/scheduler.h"

#include <algorithm>

namespace kiln {

Scheduler::Scheduler(const Clock& clock, ErrorHandler onError)
    : clock_(clock), onError_(std::move(onError)) {}

TimerId Scheduler::insert(double due, Callback fn, double interval, int remaining, TimerId id,
                          std::uint64_t seq) {
  Key key{due, seq};
  timers_.emplace(key, Entry{id, std::move(fn), interval, remaining, turn_});
  index_[id] = key;
  return id;
}

TimerId Scheduler::after(double delayMs, Callback fn) {
  double due = clock_.nowMs() + std::max(0.0, delayMs);
  return insert(due, std::move(fn), 0, 0, nextId_++, nextSeq_++);
}

TimerId Scheduler::every(double intervalMs, Callback fn, int count) {
  double interval = std::max(1.0, intervalMs);
  return insert(clock_.nowMs() + interval, std::move(fn), interval, std::max(0, count), nextId_++,
                nextSeq_++);
}

bool Scheduler::cancel(TimerId id) {
  auto it = index_.find(id);
  if (it == index_.end()) return false;
  timers_.erase(it->second);
  index_.erase(it);
  return true;
}

bool Scheduler::isPending(TimerId id) const {
  return index_.count(id) != 0;
}

std::optional<double> Scheduler::nextDue() const {
  if (timers_.empty()) return std::nullopt;
  return timers_.begin()->first.due;
}

bool Scheduler::hasDue() const {
  return !timers_.empty() && timers_.begin()->first.due <= clock_.nowMs();
}

void Scheduler::runDue() {
  ++turn_;
  const double now = clock_.nowMs();
  // The cursor is a key, not an iterator: callbacks may insert and cancel freely.
  std::optional<Key> cursor;
  while (true) {
    auto it = cursor ? timers_.upper_bound(*cursor) : timers_.begin();
    while (it != timers_.end() && it->first.due <= now && it->second.turn >= turn_) ++it;
    if (it == timers_.end() || it->first.due > now) break;

    cursor = it->first;
    Entry entry = std::move(it->second);
    timers_.erase(it);
    index_.erase(entry.id);

    bool again = entry.interval > 0 && entry.remaining != 1;
    Callback fn;
    if (!again) {
      fn = std::move(entry.fn);
    } else {
      fn = entry.fn;
      // Keep the phase; a clock that fell behind by more than a period does not burst.
      double due = cursor->due + entry.interval;
      if (due <= now) due = now + entry.interval;
      int remaining = entry.remaining == 0 ? 0 : entry.remaining - 1;
      insert(due, std::move(entry.fn), entry.interval, remaining, entry.id, cursor->seq);
    }
    try {
      fn();
    } catch (...) {
      onError_(std::current_exception());
    }
  }
}

}  // namespace kiln
