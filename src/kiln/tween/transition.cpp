/*
 * Moves display properties from their current values to given targets, using loop timers for the
 * delay and the exact end and per-frame steps for the values between. Each transition lives in a
 * map under its id from the request until it finishes or is cancelled. Timer callbacks carry just
 * the id and look it up again, so one that finds no entry does nothing.
 */
#include "kiln/tween/transition.h"

#include <algorithm>
#include <array>

namespace kiln {
namespace {

// begin() finds the requested targets by walking this list, so a property missing here would be
// accepted in the targets but never tweened.
constexpr std::array<Property, 8> kAll{Property::X,      Property::Y,        Property::XScale,
                                       Property::YScale, Property::Rotation, Property::Alpha,
                                       Property::Width,  Property::Height};

}  // namespace

std::optional<double>& TweenTargets::operator[](Property p) {
  switch (p) {
    case Property::X: return x;
    case Property::Y: return y;
    case Property::XScale: return xScale;
    case Property::YScale: return yScale;
    case Property::Rotation: return rotation;
    case Property::Alpha: return alpha;
    case Property::Width: return width;
    case Property::Height: return height;
  }
  return x;
}

const std::optional<double>& TweenTargets::operator[](Property p) const {
  return const_cast<TweenTargets&>(*this)[p];
}

bool TweenTargets::empty() const {
  return std::none_of(kAll.begin(), kAll.end(), [this](Property p) { return (*this)[p]; });
}

Transitions::Transitions(RunLoop& loop) : loop_(loop) {}

TransitionId Transitions::to(const DisplayObjectRef& target, TweenParams params) {
  // Ids count up from 1, which leaves 0 free to mean that nothing was started.
  if (!target) return 0;
  TransitionId id = nextId_++;
  Running& r = running_[id];
  r.target = target;
  r.duration = std::max(0.0, params.time.value_or(kDefaultTime));
  r.onComplete = std::move(params.onComplete);
  r.targets = params.to;
  if (params.delay > 0) {
    r.timer = loop_.timers().after(params.delay, [this, id] { begin(id); });
  } else {
    begin(id);
  }
  return id;
}

void Transitions::begin(TransitionId id) {
  auto it = running_.find(id);
  if (it == running_.end()) return;
  Running& r = it->second;
  r.started = true;
  // Where the step before it ended, as its end timer counts: the tween keeps its whole length.
  r.start = loop_.timers().stepTime();
  // The starting values are read here, not in to(), so a delayed tween sets off from wherever the
  // object is once the delay has passed.
  for (Property p : kAll)
    if (auto v = r.targets[p]) r.tracks.push_back({p, r.target->get(p), *v});
  r.timer = loop_.timers().after(r.duration, [this, id] { finish(id); });
}

void Transitions::finish(TransitionId id) {
  auto it = running_.find(id);
  if (it == running_.end()) return;
  // Taken out of the map before the completion runs, so the callback can start or cancel
  // transitions and already sees this id as not running.
  Running r = std::move(it->second);
  running_.erase(it);
  for (const auto& t : r.tracks) r.target->set(t.property, t.to);
  if (r.onComplete) r.onComplete(r.target);
}

bool Transitions::cancel(TransitionId id) {
  auto it = running_.find(id);
  if (it == running_.end()) return false;
  loop_.timers().cancel(it->second.timer);
  running_.erase(it);
  return true;
}

void Transitions::cancelAll(const DisplayObject* target) {
  // Ids are gathered first because cancel() erases from the map this loop walks.
  std::vector<TransitionId> ids;
  for (const auto& [id, r] : running_)
    if (r.target.get() == target) ids.push_back(id);
  for (auto id : ids) cancel(id);
}

void Transitions::step(const FrameInfo& frame) {
  for (auto& [id, r] : running_) {
    // Skips tweens still in their delay, whose tracks are empty, and zero lengths, which would
    // divide by zero.
    if (!r.started || r.duration <= 0) continue;
    // The last stretch belongs to the end timer, which lands exactly on the targets.
    double progress = std::clamp((frame.time - r.start) / r.duration, 0.0, 1.0);
    if (progress >= 1) continue;
    // With a start of 1000, a duration of 500 and a frame at 1125, progress is 0.25, so a track
    // from 0 to 200 is set to 50.
    for (const auto& t : r.tracks) r.target->set(t.property, t.from + (t.to - t.from) * progress);
  }
}

}  // namespace kiln
