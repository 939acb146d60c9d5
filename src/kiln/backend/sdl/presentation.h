// How content is presented in the window: like a phone simulator, turning the device turns the
// content on screen by quarter turns, in a window of swapped size, and scales it to fit.
#pragma once

#include <optional>
#include <string>

#include "kiln/display/geometry.h"

namespace kiln {

// Quarter turns of the device anticlockwise from portrait: portrait 0, landscapeRight 1,
// portraitUpsideDown 2, landscapeLeft 3. Nothing for a name that is no orientation.
std::optional<int> quarterTurns(const std::string& orientation);
const char* orientationName(int quarterTurns);
// The orientation after turning the device one quarter: anticlockwise (Ctrl+Left) or
// clockwise (Ctrl+Right).
std::string turnedOrientation(const std::string& from, bool anticlockwise);

struct Presentation {
  double contentW = 0, contentH = 0;  // content size
  int turns = 0;                      // quarter turns anticlockwise, relative to the start
  int outputW = 0, outputH = 0;       // pixels of the output

  // The window size for the content at this turn, before scaling: swapped on odd turns.
  static void windowSize(double contentW, double contentH, int turns, int* w, int* h);
  // Content coordinates to output pixels, and back.
  Matrix contentToOutput() const;
  Point toContent(double outputX, double outputY) const {
    return contentToOutput().inverse().apply(Point{outputX, outputY});
  }
};

}  // namespace kiln
