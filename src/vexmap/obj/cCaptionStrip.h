// cCaptionStrip: the words of the clip being heard, on a strip drawn like a direction sign (white
// bold letters on green, a white border), wrapped to the strip's width and centred. Hidden until
// a caption is shown; a screen places it where it covers none of its controls.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "kiln/display/group.h"
#include "kiln/display/shapes.h"
#include "vexmap/widget/cMultiLineText.h"

namespace vexmap {

class cCaptionStrip : public kiln::Group {
 public:
  static constexpr double fontSize = 20;
  static constexpr double padding = 10;  // around the text, inside the border
  static constexpr double border = 3;
  static constexpr double cornerRadius = 10;

  // A strip `width` units wide (its height follows the text), with the automation id "caption".
  static std::shared_ptr<cCaptionStrip> create(double width);

  // Lays out `text`, has `place` (when set) put the strip where it belongs now, and shows it.
  void show(const std::string& text);
  void hide();
  // The text shown, or empty while hidden.
  const std::string& shownText() const { return shown_; }

  // Called with the strip, its size set, just before each caption shows.
  std::function<void(cCaptionStrip&)> place;

  double stripWidth() const { return width_; }

 private:
  double width_ = 0;
  std::shared_ptr<kiln::Rect> plate_;
  std::shared_ptr<cMultiLineText> words_;
  std::string shown_;
};

}  // namespace vexmap
