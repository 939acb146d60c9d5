#include "kiln/display/text.h"

namespace kiln {

Text::Text(std::string text, TextStyle style)
    : DisplayObject(ObjectType::Text), text_(std::move(text)), style_(std::move(style)) {
  measure();
  initReferencePoint(ReferencePoint::Center);
}

void Text::measure() {
  const auto& s = displayServices();
  TextMetrics m = s.measureText ? s.measureText(style_, text_) : estimateText(style_, text_);
  w_ = m.width;
  h_ = m.height;
  markDisplayChanged();
}

void Text::setText(std::string text) {
  text_ = std::move(text);
  measure();
}

void Text::setSize(double size) {
  style_.size = size;
  measure();
}

void Text::setColour(Colour c) {
  colour_ = c;
  markDisplayChanged();
}

}  // namespace kiln
