// The keys that stand in for what a phone does: Ctrl+Left and Ctrl+Right turn the device a
// quarter each way, the arrow keys tilt it, Ctrl+0 lays it back upright.
#pragma once

#include <optional>
#include <string>

#include "kiln/backend/sdl/key_names.h"

namespace kiln {

class Engine;

// A reading of the accelerometer: gravity in the device's axes, in g (x to its right side, y to
// its top, z out of its screen). Held upright in portrait it reads (0, -1, 0).
struct Gravity {
  double x = 0, y = -1, z = 0;
};

// What one key does to the device, in the order the engine is told.
struct DeviceCalls {
  std::optional<std::string> orient;  // the orientation turned to
  std::optional<Gravity> tilt;        // the tilt sensor's new reading
};

// The tilt the arrow keys give the device, as the user sees it: roll (right side down) and
// pitch (top away from the user). Each press, and each repeat while an arrow is held, adds a
// step, up to a bound each way; letting go keeps the tilt, as a phone laid against something
// stays put. Turns and Ctrl+0 act once per press, however long the keys are held.
class DeviceKeys {
 public:
  static constexpr double kStepDegrees = 5;
  static constexpr double kMaxDegrees = 45;

  // What `kind` does to a device in `orientation` (a held key repeats with `repeat`); updates the
  // tilt. Keys that are not the device's do nothing.
  DeviceCalls press(KeyAction::Kind kind, bool repeat, const std::string& orientation);
  // press() on the engine's current orientation, its calls sent to the engine.
  void apply(Engine& engine, KeyAction::Kind kind, bool repeat);

  double roll() const { return roll_; }
  double pitch() const { return pitch_; }

 private:
  double roll_ = 0, pitch_ = 0;  // degrees
};

// The accelerometer's reading for a device with `roll` and `pitch` (degrees, as DeviceKeys keeps
// them) turned `quarterTurns` anticlockwise from portrait.
Gravity tiltedGravity(double roll, double pitch, int quarterTurns);

}  // namespace kiln
