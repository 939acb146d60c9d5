/*
 * Turns a toggle into a push button: the toggle's own event starts a timer, whose end undoes the
 * toggle and reports the press. The button stays paused from the first step to the last, so that
 * one press is under way at a time.
 */
#include "vexmap/widget/cButtonWidget.h"

#include "kiln/engine.h"
#include "vexmap/lib/cClass.h"
#include "vexmap/lib/cDebug.h"
#include "vexmap/requires/run_state.h"

namespace vexmap {

cButtonWidget::State& cButtonWidget::state() {
  return runState<State>();
}

std::shared_ptr<cButtonWidget> cButtonWidget::create(const std::string& imageFile) {
  auto button = cClass::createGroupInstance<cButtonWidget>();
  button->prv_build(imageFile, Layout::Stacked);
  button->addListener("onToggle", button);
  return button;
}

cMethod cButtonWidget::classMethod(std::string_view name) {
  static const cMethodTable<cButtonWidget> table{
      {"onToggle", &cButtonWidget::onToggle},
      {"timer", &cButtonWidget::timer},
  };
  if (cMethod method = table.bind(*this, name)) return method;
  return cToggleWidget::classMethod(name);
}

void cButtonWidget::onToggle(const kiln::Table& event) {
  cDebug::print(DEBUG__DEBUG, "cButtonWidget:onToggle");
  // An event without a true `toggled` is no press, so it starts no timer and does not pause the
  // button.
  if (!event.get("toggled").truthy()) return;
  cDebug::print(DEBUG__EXTRA_DEBUG, "cButtonWidget: timer started");
  pause();
  // The timer holds the button: a press under way is reported even if the button is dropped.
  auto closure = cLibEvents::makeEventClosure(self<cButtonWidget>(), "timer");
  // `delay` is read at the press, so a change to it counts from the next press.
  kiln::Engine::current().timers().after(delay, closure.timer());
}

void cButtonWidget::timer() {
  cDebug::print(DEBUG__EXTRA_DEBUG, "cButtonWidget: timer fired");
  toggle(false);
  notify(kiln::Table{{"name", eventName}, {"target", kiln::Value(self<cButtonWidget>())}});
  resume();
}

}  // namespace vexmap
