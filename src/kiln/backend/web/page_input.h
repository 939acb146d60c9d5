// What a browser page reports, made into the engine's terms: the screen's orientation into the
// device's, the motion sensor's reading into its tilt, and the text of the page's own editor
// (a <textarea> over the focused text box) into the box's edits. Nothing here calls the
// browser, so that a desktop build tests it too; page_host.cpp carries it to and from the page.
#pragma once

#include <optional>
#include <string>

#include "kiln/backend/sdl/device_keys.h"
#include "kiln/backend/sdl/presentation.h"

namespace kiln {

class Engine;

// The device's orientation from the page's `screen.orientation.type` ("portrait-primary",
// "landscape-secondary", ...); where the browser has none (""), from the older
// `window.orientation` angle (0, 90, -90, 180) when `hasAngle`, and else from the viewport's
// own shape (`width` x `height`), which tells portrait from landscape only.
std::string pageOrientation(const std::string& type, bool hasAngle, int angle, double width,
                            double height);

// The engine's tilt from a `devicemotion` event's accelerationIncludingGravity (m/s², the
// device's axes: x to its right side, y to its top, z out of its screen). The sensor reads the
// push that holds the device up, the opposite of gravity: held upright it reads y = +9.8, and
// the engine's gravity (0, -1, 0). Nothing for a reading the browser left out (NaN) or one far
// beyond any hand's (over 8 g).
std::optional<Gravity> motionGravity(double x, double y, double z);

// A browser reports motion at 60 Hz or more, each reading a little off the last; the app turns
// a wheel and leans its physics with it. The page hands the latest reading each frame; one that
// moved less than kStep on every axis since the one passed on is held back.
class TiltThrottle {
 public:
  static constexpr double kStep = 0.005;  // in g: a quarter of a degree of roll
  // The reading to pass on, or nothing.
  std::optional<Gravity> take(const Gravity& reading);

 private:
  std::optional<Gravity> last_;
};

// The page's editor set to `value` (the whole text, as its `input` event gives it), carried to
// the text box that has the focus as the engine's edits: added text as typed, text taken off
// its end as Backspaces, any other change as select-all and the new text typed over it. The
// box keeps its limits (its byte cap, no control characters): the answer is its text after the
// edits, which the editor must show when it differs from `value`. Nothing when no box holds
// the focus.
std::optional<std::string> applyEditorText(Engine& engine, const std::string& value);

// The editor placed over a box whose rectangle in content units is `box`, in CSS pixels of the
// canvas (whose window is `windowW` x `windowH` CSS pixels for the presentation's output
// pixels): its centre, its size before turning, the turn (degrees, clockwise as CSS turns) and
// how many CSS pixels a content unit takes (for the editor's type size and padding).
struct EditorPlace {
  double centreX = 0, centreY = 0;
  double width = 0, height = 0;
  double degrees = 0;
  double cssPerUnit = 1;
};
EditorPlace editorPlace(const Presentation& presentation, const Bounds& box, int windowW,
                        int windowH);

}  // namespace kiln
