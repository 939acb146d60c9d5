// cButtonWidget: a push button built on the toggle. A tap shows the pressed picture for `delay`
// ms; then the button returns to rest and only then reports the press, with the event named by
// `eventName` and `target` the button. Taps while the pressed picture shows are ignored.
//
// The button is its own "onToggle" listener; callers listen only to the press event.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "vexmap/widget/cToggleWidget.h"

namespace vexmap {

class cButtonWidget : public cToggleWidget {
 public:
  static constexpr const char* className = "cButtonWidget";
  // Class values, copied by each button when it is made: a later change does not reach
  // existing buttons. Start-up sets this run's classDelay to AppGlobals::button_delay.
  static constexpr double defaultDelay = 150;
  struct State {
    double classDelay = defaultDelay;
  };
  static State& state();

  static inline const std::string classEventName = "onPress";

  // A new button in the stacked layout, at rest.
  static std::shared_ptr<cButtonWidget> create(const std::string& imageFile);
  static std::shared_ptr<cButtonWidget> createHoriz(const std::string&) = delete;

  // "onToggle" from its own tap: a press starts the timer and pauses the button.
  void onToggle(const kiln::Table& event);
  // The press timer: back to rest, report the press, accept taps again.
  void timer();

  double delay = state().classDelay;  // ms the pressed picture shows before the press is reported
  std::string eventName = classEventName;

 protected:
  cMethod classMethod(std::string_view name) override;
};

}  // namespace vexmap
