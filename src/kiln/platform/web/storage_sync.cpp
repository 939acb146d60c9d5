#include "kiln/platform/web/storage_sync.h"

namespace kiln {

StorageSync::StorageSync(Hooks hooks, double appendIntervalMs)
    : hooks_(std::move(hooks)), intervalMs_(appendIntervalMs) {}

void StorageSync::want(Wanted wanted) {
  if (wanted > wanted_) wanted_ = wanted;
  schedule();
}

void StorageSync::replaced() {
  want(Wanted::Now);
}

void StorageSync::appended() {
  want(Wanted::Soon);
}

void StorageSync::flush() {
  if (wanted_ != Wanted::Nothing) want(Wanted::Now);
}

void StorageSync::due() {
  wakeSet_ = false;
  schedule();
}

// The copy that ends starts the one queued behind it.
void StorageSync::schedule() {
  if (running_ || wanted_ == Wanted::Nothing) return;
  const double now = hooks_.now();
  const double dueAt = lastStart_ + intervalMs_;
  if (wanted_ == Wanted::Now || now >= dueAt) {
    begin();
  } else if (!wakeSet_) {
    wakeSet_ = true;
    hooks_.wakeAfter(dueAt - now);
  }
}

void StorageSync::begin() {
  wanted_ = Wanted::Nothing;
  running_ = true;
  lastStart_ = hooks_.now();
  hooks_.start();
}

void StorageSync::ended(const std::string& error) {
  running_ = false;
  std::string message;
  if (!error.empty()) {
    if (error != lastFailure_)
      message = "files: the browser's storage was not updated (tried again shortly): " + error;
    lastFailure_ = error;
    // What did not reach the storage goes with the next copy: IDBFS copies every file that
    // differs from what it holds.
    if (wanted_ == Wanted::Nothing) wanted_ = Wanted::Soon;
  } else if (!lastFailure_.empty()) {
    message = "files: the browser's storage is updated again";
    lastFailure_.clear();
  }
  schedule();
  // Last: the report is written to the log, which may itself be a kept file.
  if (!message.empty()) hooks_.report(message);
}

}  // namespace kiln
