// A labelled push button: a rounded box with a one-line label, drawn from the display's own
// shapes so that every backend shows it. It looks pressed while a finger holds it and reports
// each phase of a touch on it: "press" when the finger goes down, "release" when it lifts over
// the button, "cancelled" when it lifts elsewhere or the touch is cancelled.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "kiln/display/group.h"
#include "kiln/display/shapes.h"
#include "kiln/display/text.h"

namespace kiln {

class PushButton;

struct PushButtonEvent {
  std::string phase;  // "press", "release" or "cancelled"
  std::shared_ptr<PushButton> target;
};
// Answers whether it handled the event.
using PushButtonListener = std::function<bool(const PushButtonEvent&)>;

struct PushButtonDef {
  double width = 150;
  double height = 50;
  std::string label;
  double labelSize = 30;
  std::string font;  // "": the system font
  Colour fill = Colour::rgb255(235, 235, 235);
  Colour pressedFill = Colour::rgb255(160, 180, 210);
  Colour border = Colour::rgb255(120, 120, 120);
  Colour labelColour = Colour::rgb255(0, 0, 0);
  PushButtonListener onEvent;
};

inline PushButtonDef defaultPushButtonDef() {
  return {};
}

class PushButton : public Group {
 public:
  static constexpr double kCornerRadius = 10;
  static constexpr double kBorderWidth = 2;

  // Made centred on (0, 0).
  static std::shared_ptr<PushButton> create(PushButtonDef def);

  const std::string& label() const { return text_->text(); }
  void setLabel(std::string label);
  bool isPressed() const { return pressed_; }
  const Rect& box() const { return *box_; }
  const Text& labelText() const { return *text_; }
  void setListener(PushButtonListener listener) { def_.onEvent = std::move(listener); }

  explicit PushButton(PushButtonDef def);

 private:
  bool onTouch(TouchEvent& event);
  void setPressed(bool pressed);
  void report(const std::string& phase);

  PushButtonDef def_;
  std::shared_ptr<Rect> box_;
  std::shared_ptr<Text> text_;
  bool pressed_ = false;
};

}  // namespace kiln
