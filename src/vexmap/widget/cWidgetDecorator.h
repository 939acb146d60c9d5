// cWidgetDecorator: a filled, optionally rounded and bordered, translucent rectangle behind
// another display object, reaching `padding` beyond the widget's origin to the left and above.
//
// The group holds, from the bottom, `decorGrp` (the background, at opacity `bgAlpha`) and the
// widget, so the widget is drawn over the background and keeps its own opacity. The border is
// centred on the background's edge; `borderInset` is kept for callers but moves nothing.
#pragma once

#include <memory>
#include <optional>

#include "kiln/display/group.h"
#include "vexmap/lib/cColours.h"

namespace vexmap {

class cWidgetDecorator : public kiln::Group {
 public:
  static constexpr const char* className = "cWidgetDecorator";

  struct Props {
    kiln::DisplayObjectRef widget{};
    std::optional<cRGB> backColour{};
    std::optional<double> padding{};
    std::optional<double> cornerRadius{};  // 0: square corners
    std::optional<double> borderWidth{};   // 0: no border
    std::optional<cRGB> borderColour{};    // needed when borderWidth is above 0
    std::optional<double> alpha{};         // the background's opacity
    std::optional<double> width{};         // default: the widget's width + 2 x padding
    std::optional<double> height{};        // default: the widget's height + 2 x padding
    std::optional<double> borderInset{};
  };

  // Missing properties, widget or backColour, or a border without a colour, are programming
  // errors ("decorator must have some properties", "decorator: no widget", "decorator: no
  // backColour", "decorator: no borderColour").
  static std::shared_ptr<cWidgetDecorator> create(const std::optional<Props>& props);

  // Draws the background again from the current fields, the old one removed first.
  void decorate();

  kiln::DisplayObjectRef widget;
  cRGB backColour;
  double padding = 0;
  double cornerRadius = 0;
  double borderWidth = 0;
  std::optional<cRGB> borderColour;
  double bgAlpha = 1;
  double bgWidth = 0;
  double bgHeight = 0;
  double borderInset = 0;
  kiln::GroupRef decorGrp;
};

}  // namespace vexmap
