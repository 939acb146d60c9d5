// One line of text in a system font, measured by the backend.
#pragma once

#include "kiln/display/box_object.h"
#include "kiln/display/picture.h"

namespace kiln {

class Text : public BoxObject {
 public:
  Text(std::string text, TextStyle style);

  const std::string& text() const { return text_; }
  void setText(std::string text);
  const TextStyle& style() const { return style_; }
  void setSize(double size);
  const Colour& colour() const { return colour_; }
  void setColour(Colour c);

 private:
  void measure();

  std::string text_;
  TextStyle style_;
  Colour colour_;
};

}  // namespace kiln
