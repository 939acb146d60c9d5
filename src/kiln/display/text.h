// One line of text in a system font, measured by the backend.
#pragma once

#include "kiln/display/display_object.h"
#include "kiln/display/picture.h"

namespace kiln {

class Text : public DisplayObject {
 public:
  Text(std::string text, TextStyle style);

  const std::string& text() const { return text_; }
  void setText(std::string text);
  const TextStyle& style() const { return style_; }
  void setSize(double size);
  const Colour& colour() const { return colour_; }
  void setColour(Colour c);

  Bounds geometry() const override { return Bounds::box(0, 0, w_, h_); }

 private:
  void measure();

  std::string text_;
  TextStyle style_;
  Colour colour_;
  double w_ = 0, h_ = 0;
};

}  // namespace kiln
