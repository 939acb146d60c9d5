// How content is presented in the window: like a phone simulator, turning the device turns the
// content on screen by quarter turns, in a window of swapped size. The device screen (the
// content's visible area) is scaled to fit the output by one factor, centred: a window resized
// to another aspect shows bands beside the screen, never a screen stretched.
#pragma once

#include <SDL_rect.h>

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

// A window of w x h on a desktop whose usable area is areaW x areaH: the same, or scaled down
// by one factor (keeping its aspect) to fit.
struct WindowFit {
  double scale = 1;
  int w = 0, h = 0;
};
WindowFit fitWindow(int w, int h, int areaW, int areaH);

struct Presentation {
  double contentW = 0, contentH = 0;  // content size
  int turns = 0;                      // quarter turns anticlockwise, relative to the start
  int outputW = 0, outputH = 0;       // pixels of the output
  // The device screen in content units (Stage::visible()); empty: the content box.
  Bounds visible;

  // The window size for the content at this turn, before scaling: swapped on odd turns.
  static void windowSize(double contentW, double contentH, int turns, int* w, int* h);
  // The visible area, or the content box when none is given.
  Bounds shown() const { return visible.empty() ? Bounds::box(0, 0, contentW, contentH) : visible; }
  // Content coordinates to output pixels, and back.
  Matrix contentToOutput() const;
  // Output pixels per content unit.
  double scale() const;
  // Where the device screen lies in the output, in whole pixels: all of it, unless the output
  // has another shape (a window resized), which leaves bands beside it.
  SDL_Rect screenRect() const;
  Point toContent(double outputX, double outputY) const {
    return contentToOutput().inverse().apply(Point{outputX, outputY});
  }
};

}  // namespace kiln
