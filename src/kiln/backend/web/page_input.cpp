#include "kiln/backend/web/page_input.h"

#include <cmath>

#include "kiln/core/utf8.h"
#include "kiln/engine.h"
#include "kiln/widgets/text_box.h"

namespace kiln {
namespace {

constexpr double kStandardGravity = 9.80665;  // m/s² in one g
constexpr double kMostG = 8;

double tidy(double v) {
  return v == 0 ? 0.0 : v;  // no -0 in a reading passed on
}

bool movedBy(double a, double b, double step) {
  return std::fabs(a - b) >= step;
}

}  // namespace

std::string pageOrientation(const std::string& type, bool hasAngle, int angle, double width,
                            double height) {
  // A phone's screen is upright in portrait: its first landscape is the one reached by turning
  // it anticlockwise (the screen's angle 90), which the engine calls landscapeRight.
  if (type == "portrait-primary") return "portrait";
  if (type == "portrait-secondary") return "portraitUpsideDown";
  if (type == "landscape-primary") return "landscapeRight";
  if (type == "landscape-secondary") return "landscapeLeft";
  if (hasAngle) {
    switch (((angle % 360) + 360) % 360) {
      case 90: return "landscapeRight";
      case 180: return "portraitUpsideDown";
      case 270: return "landscapeLeft";
      default: return "portrait";
    }
  }
  return width > height ? "landscapeRight" : "portrait";
}

std::optional<Gravity> motionGravity(double x, double y, double z) {
  for (double v : {x, y, z})
    if (!std::isfinite(v) || std::fabs(v) > kMostG * kStandardGravity) return std::nullopt;
  return Gravity{tidy(-x / kStandardGravity), tidy(-y / kStandardGravity),
                 tidy(-z / kStandardGravity)};
}

std::optional<Gravity> TiltThrottle::take(const Gravity& reading) {
  if (last_ && !movedBy(reading.x, last_->x, kStep) && !movedBy(reading.y, last_->y, kStep) &&
      !movedBy(reading.z, last_->z, kStep))
    return std::nullopt;
  last_ = reading;
  return reading;
}

std::optional<std::string> applyEditorText(Engine& engine, const std::string& value) {
  auto box = std::dynamic_pointer_cast<TextBox>(engine.keyboard().focus());
  if (!box) return std::nullopt;
  const std::string before = box->text();
  if (value.compare(0, before.size(), before) == 0) {
    if (value.size() > before.size()) engine.typeText(value.substr(before.size()));
  } else if (before.compare(0, value.size(), value) == 0) {
    // Taken off the end: one Backspace a character, however many bytes it takes.
    std::string left = before;
    while (left.size() > value.size()) {
      left.resize(utf8LastCharStart(left));
      engine.editKey(EditKey::Backspace);
    }
  } else {
    // Changed within (a word corrected, a paste over a selection): the whole text anew.
    engine.editKey(EditKey::SelectAll);
    if (value.empty())
      engine.editKey(EditKey::Backspace);
    else
      engine.typeText(value);
  }
  return box->text();
}

EditorPlace editorPlace(const Presentation& presentation, const Bounds& box, int windowW,
                        int windowH) {
  // Output pixels per CSS pixel: the device pixel ratio, as the canvas was sized.
  double rx = windowW > 0 && presentation.outputW > 0
                  ? presentation.outputW / static_cast<double>(windowW)
                  : 1;
  double ry = windowH > 0 && presentation.outputH > 0
                  ? presentation.outputH / static_cast<double>(windowH)
                  : 1;
  Point centre = presentation.contentToOutput().apply(box.centre());
  double s = presentation.scale();
  // The content turns anticlockwise with the device; CSS turns clockwise.
  static constexpr double kDegrees[4] = {0, -90, 180, 90};
  int turns = ((presentation.turns % 4) + 4) % 4;
  return {.centreX = centre.x / rx,
          .centreY = centre.y / ry,
          .width = box.width() * s / rx,
          .height = box.height() * s / rx,
          .degrees = kDegrees[turns],
          .cssPerUnit = s / rx};
}

}  // namespace kiln
