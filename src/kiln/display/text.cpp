/*
 * Keeps the box at the size measuredText() gives, measuring again when the text or its size
 * changes; a new colour needs only a redraw, not a measure.
 */
#include "kiln/display/text.h"

namespace kiln {

Text::Text(std::string text, TextStyle style)
    : BoxObject(ObjectType::Text, 0, 0), text_(std::move(text)), style_(std::move(style)) {
  measure();
}

void Text::measure() {
  TextMetrics m = measuredText(style_, text_);
  resize(m.width, m.height);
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
