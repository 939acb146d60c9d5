// cMultiLineText: a text wrapped into lines no wider than `maxWidth`, optionally cut off at
// `maxHeight`, each line one kiln Text, aligned left, centred or right.
//
// Lines break only after a separator of utility::splitString (whitespace ; : , - .), keeping
// it: no character is added or dropped, and a line-break character is a separator like a
// space. A piece wider than `maxWidth` stands alone on its own line and overflows it. A text
// that fits on one line is never cut, whatever `maxHeight` says.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "kiln/display/group.h"
#include "kiln/display/text.h"
#include "vexmap/lib/cColours.h"

namespace vexmap {

class cMultiLineText : public kiln::Group {
 public:
  static constexpr const char* className = "cMultiLineText";

  // The alignment codes.
  struct alignMode {
    static constexpr int left = 1, middle = 2, right = 3;
  };
  static inline const std::string defaultFont = "native.systemFont";
  static inline const double defaultFontSize = 16;
  static inline const int defaultAlign = alignMode::left;

  struct Props {
    std::optional<std::string> text{};
    std::optional<double> maxWidth{};
    std::optional<double> maxHeight{};  // none: no limit
    std::optional<std::string> font{};
    std::optional<double> fontsize{};
    std::optional<int> align{};
    std::optional<cRGB> colour{};  // none: the engine's default text colour
  };

  // No properties, no text or no maxWidth are programming errors ("multiline text must have
  // some properties", "multiline text: text mandatory", "multiline text: maxWidth
  // mandatory"); an unusable font or a missing size takes the default with a warning.
  static std::shared_ptr<cMultiLineText> create(const std::optional<Props>& props);

  // Lays the text out again from scratch: the old lines go first.
  void setText(const std::string& newText);

  // The whole text last set, also the part that was cut off.
  std::string text;
  std::string font;
  double fontsize = defaultFontSize;
  int align = defaultAlign;
  double maxWidth = 0;
  std::optional<double> maxHeight;
  std::optional<cRGB> textColour;

 private:
  std::shared_ptr<kiln::Text> prv_newLine(const std::string& lineText);
  // Fills lines piece by piece from the emptied first line; stops at the first line that
  // would pass maxHeight.
  void prv_wrap(std::shared_ptr<kiln::Text> line);
  void prv_align();
};

}  // namespace vexmap
