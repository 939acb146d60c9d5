/*
 * Builds a button from a box and a text and turns raw touches into press, release and cancelled
 * reports. A touch that begins takes the stage focus for its id, moves change just the look, and
 * the end gives the focus back before the listener hears the outcome. The fill colour follows the
 * pressed flag throughout.
 */
#include "kiln/widgets/push_button.h"

#include "kiln/engine.h"

namespace kiln {

// Stores the definition only; the box and text are null until create() makes them.
PushButton::PushButton(PushButtonDef def) : def_(std::move(def)) {}

std::shared_ptr<PushButton> PushButton::create(PushButtonDef def) {
  auto button = std::make_shared<PushButton>(std::move(def));
  const PushButtonDef& d = button->def_;
  button->box_ = std::make_shared<Rect>(d.width, d.height, kCornerRadius);
  button->box_->setStroke(d.border, kBorderWidth);
  button->text_ = std::make_shared<Text>(d.label, TextStyle{.font = d.font, .size = d.labelSize});
  button->text_->setColour(d.labelColour);
  button->insert(button->box_);
  button->insert(button->text_);
  button->setPressed(false);
  // The button owns this listener, so a strong pointer captured here would keep the button alive
  // for good.
  std::weak_ptr<PushButton> weak = button;
  button->addEventListener("touch", [weak](TouchEvent& event) {
    auto self = weak.lock();
    return self && self->onTouch(event);
  });
  return button;
}

void PushButton::setLabel(std::string label) {
  text_->setText(std::move(label));
}

bool PushButton::onTouch(TouchEvent& event) {
  Stage& stage = Engine::current().stage();
  auto self = std::static_pointer_cast<PushButton>(shared_from_this());
  if (event.phase == "began") {
    // The rest of this touch comes here, wherever the finger goes.
    stage.setFocus(self, event.touchId);
    setPressed(true);
    report("press");
  } else if (event.phase == "moved") {
    setPressed(box_->hitsPoint({event.x, event.y}));
  } else if (event.phase == "ended" || event.phase == "cancelled") {
    // A cancelled touch never counts as over the button, even when its point lies inside the box.
    bool over = event.phase == "ended" && box_->hitsPoint({event.x, event.y});
    stage.setFocus(nullptr, event.touchId);
    setPressed(false);
    report(over ? "release" : "cancelled");
  }
  return true;
}

void PushButton::setPressed(bool pressed) {
  pressed_ = pressed;
  box_->setFill(pressed ? def_.pressedFill : def_.fill);
}

void PushButton::report(const std::string& phase) {
  if (!def_.onEvent) return;
  // A copy: the listener may replace itself, or drop the last reference to this button.
  PushButtonListener listener = def_.onEvent;
  auto self = std::static_pointer_cast<PushButton>(shared_from_this());
  listener({phase, self});
}

}  // namespace kiln
