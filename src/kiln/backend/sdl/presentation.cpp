#include "kiln/backend/sdl/presentation.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kiln {
namespace {

// Anticlockwise from portrait. A device turned anticlockwise has its left edge down, which is
// the orientation the app's tables call landscapeRight (gravity towards the device's left edge,
// the picture turned back by 90 degrees).
constexpr std::array<const char*, 4> kNames{"portrait", "landscapeRight", "portraitUpsideDown",
                                            "landscapeLeft"};

int wrap(int turns) {
  return ((turns % 4) + 4) % 4;
}

}  // namespace

std::optional<int> quarterTurns(const std::string& orientation) {
  for (int i = 0; i < 4; ++i)
    if (orientation == kNames[static_cast<std::size_t>(i)]) return i;
  return std::nullopt;
}

const char* orientationName(int turns) {
  return kNames[static_cast<std::size_t>(wrap(turns))];
}

std::string turnedOrientation(const std::string& from, bool anticlockwise) {
  int turns = quarterTurns(from).value_or(0);
  return orientationName(turns + (anticlockwise ? 1 : -1));
}

void Presentation::windowSize(double contentW, double contentH, int turns, int* w, int* h) {
  bool swapped = wrap(turns) % 2 == 1;
  *w = static_cast<int>(std::lround(swapped ? contentH : contentW));
  *h = static_cast<int>(std::lround(swapped ? contentW : contentH));
}

WindowFit fitWindow(int w, int h, int areaW, int areaH) {
  if (w <= 0 || h <= 0 || areaW <= 0 || areaH <= 0 || (w <= areaW && h <= areaH)) return {1, w, h};
  double s = std::min(areaW / static_cast<double>(w), areaH / static_cast<double>(h));
  // Rounded down: a pixel over the area would put the window's edge under the desktop's bars.
  return {s, std::max(1, static_cast<int>(w * s)), std::max(1, static_cast<int>(h * s))};
}

Matrix Presentation::contentToOutput() const {
  // The device turned anticlockwise carries its content round with it: on screen the content
  // turns anticlockwise too. Each case maps the visible box, moved to the origin, onto itself
  // turned.
  Bounds box = shown();
  double w = box.width(), h = box.height();
  Matrix turn;
  switch (wrap(turns)) {
    case 0: turn = Matrix{}; break;
    case 1: turn = Matrix{0, -1, 1, 0, 0, w}; break;   // (x, y) -> (y, w - x)
    case 2: turn = Matrix{-1, 0, 0, -1, w, h}; break;  // (x, y) -> (w - x, h - y)
    case 3: turn = Matrix{0, 1, -1, 0, h, 0}; break;   // (x, y) -> (h - y, x)
  }
  bool swapped = wrap(turns) % 2 == 1;
  double baseW = swapped ? h : w, baseH = swapped ? w : h;
  double s = scale();
  double left = (outputW - baseW * s) / 2, top = (outputH - baseH * s) / 2;
  return Matrix::translate(left, top) * Matrix::scale(s, s) * turn *
         Matrix::translate(-box.xMin, -box.yMin);
}

SDL_Rect Presentation::screenRect() const {
  Bounds out = contentToOutput().apply(shown());
  auto edge = [](double v, int most) {
    return std::clamp(static_cast<int>(std::lround(v)), 0, std::max(most, 0));
  };
  int l = edge(out.xMin, outputW), t = edge(out.yMin, outputH);
  int r = edge(out.xMax, outputW), b = edge(out.yMax, outputH);
  return {l, t, r - l, b - t};
}

double Presentation::scale() const {
  Bounds box = shown();
  bool swapped = wrap(turns) % 2 == 1;
  double baseW = swapped ? box.height() : box.width(), baseH = swapped ? box.width() : box.height();
  if (baseW <= 0 || baseH <= 0 || outputW <= 0 || outputH <= 0) return 1;
  return std::min(outputW / baseW, outputH / baseH);
}

}  // namespace kiln
