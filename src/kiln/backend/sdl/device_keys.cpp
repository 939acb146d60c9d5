#include "kiln/backend/sdl/device_keys.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kiln/backend/sdl/presentation.h"
#include "kiln/engine.h"

namespace kiln {
namespace {

double radians(double degrees) {
  return degrees * std::numbers::pi / 180;
}

double stepped(double degrees, double by) {
  return std::clamp(degrees + by, -DeviceKeys::kMaxDegrees, DeviceKeys::kMaxDegrees);
}

}  // namespace

Gravity tiltedGravity(double roll, double pitch, int quarterTurns) {
  // Gravity as the user sees the screen (x right, y up), then in the device's own axes: a
  // device turned anticlockwise by a quarter has its right side up and its top to the left.
  double r = radians(roll), p = radians(pitch);
  double x = std::sin(r) * std::cos(p), y = -std::cos(r) * std::cos(p);
  for (int i = 0; i < ((quarterTurns % 4) + 4) % 4; ++i) {
    double seenX = x;
    x = y;
    y = -seenX;
  }
  // Exact zeros where a turn leaves none, so a level device reads 0 rather than -0 or 1e-17.
  auto tidy = [](double v) { return std::fabs(v) < 1e-12 ? 0.0 : v; };
  return {tidy(x), tidy(y), tidy(-std::sin(p))};
}

DeviceCalls DeviceKeys::press(KeyAction::Kind kind, bool repeat, const std::string& orientation) {
  DeviceCalls calls;
  bool tilting = kind == KeyAction::TiltLeft || kind == KeyAction::TiltRight ||
                 kind == KeyAction::TiltUp || kind == KeyAction::TiltDown;
  if (repeat && !tilting) return calls;
  switch (kind) {
    case KeyAction::TurnAnticlockwise:
    case KeyAction::TurnClockwise:
      calls.orient = turnedOrientation(orientation, kind == KeyAction::TurnAnticlockwise);
      return calls;
    case KeyAction::Upright:
      roll_ = pitch_ = 0;
      if (orientation != "portrait") calls.orient = "portrait";
      calls.tilt = tiltedGravity(0, 0, 0);
      return calls;
    case KeyAction::TiltLeft: roll_ = stepped(roll_, -kStepDegrees); break;
    case KeyAction::TiltRight: roll_ = stepped(roll_, kStepDegrees); break;
    case KeyAction::TiltUp: pitch_ = stepped(pitch_, kStepDegrees); break;
    case KeyAction::TiltDown: pitch_ = stepped(pitch_, -kStepDegrees); break;
    default: return calls;
  }
  calls.tilt = tiltedGravity(roll_, pitch_, quarterTurns(orientation).value_or(0));
  return calls;
}

void DeviceKeys::apply(Engine& engine, KeyAction::Kind kind, bool repeat) {
  DeviceCalls calls = press(kind, repeat, engine.events().currentOrientation());
  if (calls.orient) engine.orient(*calls.orient);
  if (calls.tilt) engine.tilt(calls.tilt->x, calls.tilt->y, calls.tilt->z);
}

}  // namespace kiln
