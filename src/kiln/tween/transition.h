// Tweened transitions of named display properties: linear, from the values at the start to
// the targets, over a time (500 ms when none is given). A transition ends exactly at its
// duration, on its exact target values, and then calls its completion.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "kiln/core/run_loop.h"
#include "kiln/display/display_object.h"

namespace kiln {

using TransitionId = std::uint64_t;

struct TweenTargets {
  std::optional<double> x{}, y{}, xScale{}, yScale{}, rotation{}, alpha{}, width{}, height{};

  std::optional<double>& operator[](Property p);
  const std::optional<double>& operator[](Property p) const;
  bool empty() const;
};

struct TweenParams {
  TweenTargets to{};
  std::optional<double> time{};  // ms; kDefaultTime when absent
  double delay = 0;              // ms before the tween starts
  std::function<void(const DisplayObjectRef&)> onComplete{};
};

class Transitions {
 public:
  static constexpr double kDefaultTime = 500;

  explicit Transitions(RunLoop& loop);

  TransitionId to(const DisplayObjectRef& target, TweenParams params);
  // Stops a transition where it is; its completion is not called. False when it already ended.
  bool cancel(TransitionId id);
  // Stops every transition of one object.
  void cancelAll(const DisplayObject* target);
  bool isRunning(TransitionId id) const { return running_.count(id) != 0; }
  std::size_t runningCount() const { return running_.size(); }

  // The frame system: moves every running transition to the current time.
  void step(const FrameInfo& frame);

 private:
  struct Track {
    Property property;
    double from, to;
  };
  struct Running {
    DisplayObjectRef target;
    std::vector<Track> tracks;
    double start = 0, duration = 0;
    bool started = false;
    TimerId timer = 0;  // the start (when delayed), then the end
    std::function<void(const DisplayObjectRef&)> onComplete;
    TweenTargets targets;
  };

  void begin(TransitionId id);
  void finish(TransitionId id);

  RunLoop& loop_;
  std::map<TransitionId, Running> running_;
  TransitionId nextId_ = 1;
};

}  // namespace kiln
