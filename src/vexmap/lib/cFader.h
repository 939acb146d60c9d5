// cFader: blinks a display object, fading it out and in over `interval` ms each way until
// stopped. A stopped fader leaves the object at whatever opacity it had.
#pragma once

#include <memory>

#include "kiln/display/display_object.h"
#include "kiln/tween/transition.h"

namespace vexmap {

class cFader : public std::enable_shared_from_this<cFader> {
 public:
  static constexpr const char* className = "cFader";

  // Makes the fader and starts the first fade (to opacity 0).
  static std::shared_ptr<cFader> create(kiln::DisplayObjectRef image, double interval);
  void stop();

  bool stopped() const { return stopped_; }
  const kiln::DisplayObjectRef& image() const { return image_; }
  double interval() const { return interval_; }

  cFader(kiln::DisplayObjectRef image, double interval)
      : image_(std::move(image)), interval_(interval) {}

 private:
  void fadeTo(double alpha);
  void onComplete();

  kiln::DisplayObjectRef image_;
  double interval_;
  kiln::TransitionId tween_ = 0;
  bool stopped_ = false;
};

}  // namespace vexmap
