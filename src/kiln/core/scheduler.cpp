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

double Scheduler::stepTime() const {
  return running_.value_or(clock_.nowMs());
}

TimerId Scheduler::after(double delayMs, Callback fn) {
  double due = stepTime() + std::max(0.0, delayMs);
  return insert(due, std::move(fn), 0, 0, nextId_++, nextSeq_++);
}

TimerId Scheduler::every(double intervalMs, Callback fn, int count) {
  double interval = std::max(1.0, intervalMs);
  return insert(stepTime() + interval, std::move(fn), interval, std::max(0, count), nextId_++,
                nextSeq_++);
}

bool Scheduler::cancel(TimerId id) {
  auto it = index_.find(id);
  if (it == index_.end()) return false;
  timers_.erase(it->second);  // nothing to erase for a repeat whose callback is running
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
    // The timer's node leaves the map while its callback runs, so the callback may cancel it
    // (or anything else) without destroying the function being called; a repeat goes back in
    // as the same node with its next key, which allocates nothing.
    auto node = timers_.extract(it);
    Entry& entry = node.mapped();
    const bool again = entry.interval > 0 && entry.remaining != 1;
    if (again) {
      // Keep the phase; a clock that fell behind by more than a period does not burst.
      double due = cursor->due + entry.interval;
      if (due <= now) due = now + entry.interval;
      if (entry.remaining != 0) --entry.remaining;
      entry.turn = turn_;
      node.key() = Key{due, cursor->seq};
      index_[entry.id] = node.key();
    } else {
      index_.erase(entry.id);
    }
    // Saved and put back: a callback may run a turn of its own.
    const std::optional<double> outer = running_;
    running_ = now - cursor->due <= kCatchUpMs ? cursor->due : now;
    try {
      entry.fn();
    } catch (...) {
      onError_(std::current_exception());
    }
    running_ = outer;
    // A repeat cancelled from its own callback (or from one it called) stays out.
    if (again && index_.count(entry.id) != 0) timers_.insert(std::move(node));
  }
}

}  // namespace kiln
