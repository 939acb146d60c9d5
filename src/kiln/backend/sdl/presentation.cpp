#include "kiln/backend/sdl/presentation.h"

#include <array>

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
  *w = static_cast<int>(swapped ? contentH : contentW);
  *h = static_cast<int>(swapped ? contentW : contentH);
}

Matrix Presentation::contentToOutput() const {
  // The device turned anticlockwise carries its content round with it: on screen the content
  // turns anticlockwise too. Each case maps the content box onto the output box.
  Matrix turn;
  double w = contentW, h = contentH;
  switch (wrap(turns)) {
    case 0: turn = Matrix{}; break;
    case 1: turn = Matrix{0, -1, 1, 0, 0, w}; break;   // (x, y) -> (y, w - x)
    case 2: turn = Matrix{-1, 0, 0, -1, w, h}; break;  // (x, y) -> (w - x, h - y)
    case 3: turn = Matrix{0, 1, -1, 0, h, 0}; break;   // (x, y) -> (h - y, x)
  }
  int baseW = 0, baseH = 0;
  windowSize(w, h, turns, &baseW, &baseH);
  double sx = baseW > 0 ? outputW / static_cast<double>(baseW) : 1;
  double sy = baseH > 0 ? outputH / static_cast<double>(baseH) : 1;
  return Matrix::scale(sx, sy) * turn;
}

}  // namespace kiln
