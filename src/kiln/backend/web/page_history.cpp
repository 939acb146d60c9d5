#include "kiln/backend/web/page_history.h"

#include <algorithm>
#include <utility>

namespace kiln {
namespace {

bool appsDepth(std::optional<int> depth) {
  return depth && *depth >= 0 && *depth <= PageHistory::kMaxDepth;
}

}  // namespace

void PageHistory::start(std::optional<int> entryDepth) {
  markDue_ = !appsDepth(entryDepth);
  at_ = markDue_ ? 0 : *entryDepth;
  top_ = at_;
  target_.reset();
  backTaken_ = false;
}

int PageHistory::landed(std::optional<int> depth) {
  if (!appsDepth(depth)) {
    // An entry of the page's but not of the app's (an address typed with a #): it stands for
    // the entry the page was on, and nothing moved.
    target_.reset();
    markDue_ = true;
    return 0;
  }
  int d = *depth;
  top_ = std::max(top_, d);
  if (target_ && d == *target_) {
    target_.reset();
    at_ = d;
    return 0;
  }
  // The person's move. Where the page's own traversal was under way, this landing is where the
  // page stands now, and the backs count from where it stood before.
  target_.reset();
  int backs = std::max(0, at_ - d);
  at_ = d;
  if (backs > 0) backTaken_ = true;
  return backs;
}

PageHistory::Step PageHistory::follow(int appDepth) {
  appDepth = std::clamp(appDepth, 0, kMaxDepth);
  const bool backTaken = std::exchange(backTaken_, false);
  Step step;
  if (target_) {
    if (++waited_ < kWaitTurns) return step;
    // Dropped: the page stands where it was, and that entry is the one of the app's depth now.
    target_.reset();
    at_ = top_ = appDepth;
    markDue_ = true;
  }
  if (std::exchange(markDue_, false)) step.mark = at_;
  if (appDepth < at_) {
    step.go = appDepth - at_;
  } else if (appDepth > at_) {
    // After a back the app did not act on, the entries it is still deep enough for are there:
    // gone forward to, not added again (which, without a gesture, the browser would skip).
    int forward = backTaken ? std::min(appDepth, top_) - at_ : 0;
    if (forward > 0) {
      step.go = forward;
    } else {
      step.pushFrom = at_;
      step.push = appDepth - at_;
      at_ = top_ = appDepth;
    }
  }
  if (step.go != 0) {
    target_ = at_ + step.go;
    waited_ = 0;
  }
  return step;
}

}  // namespace kiln
