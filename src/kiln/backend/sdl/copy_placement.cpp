#include "kiln/backend/sdl/copy_placement.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kiln {
namespace {

// How far from square the corner may be, as a share of the sides' product: float rounding
// of a turned quad's corners, not a shear anyone would see.
constexpr double kSquareness = 1e-4;

// A length as whole pixels where it is one but for float rounding: the difference of two
// edges that moved may fall an ulp short, and the renderer cuts a size to whole pixels, so
// that a picture moving would otherwise lose a row now and then.
float wholeIfNearly(float length) {
  const float whole = std::round(length);
  return std::fabs(length - whole) < 1e-3f ? whole : length;
}

// The whole pixel nearest `v`, a half (and float rounding about it) going down, as the
// renderer's own cut of a positive place or size takes it.
float nearestWhole(float v) {
  return std::ceil(v - 0.5f - 1e-3f);
}

// The axis-aligned box of the quad at whole pixels: the renderer cuts a copy's place and size
// to whole pixels, which would set a picture at a fraction of a pixel up to a pixel above and
// left of where its quad stands, and a stretched one up to a pixel short. Its size is the
// nearest whole one (the same wherever the picture moves), placed so that its middle is
// nearest the quad's.
SDL_FRect boxOf(const SDL_Vertex* q) {
  float x0 = q[0].position.x, y0 = q[0].position.y, x1 = x0, y1 = y0;
  for (int i = 1; i < 4; ++i) {
    x0 = std::min(x0, q[i].position.x), x1 = std::max(x1, q[i].position.x);
    y0 = std::min(y0, q[i].position.y), y1 = std::max(y1, q[i].position.y);
  }
  const float w = nearestWhole(x1 - x0), h = nearestWhole(y1 - y0);
  return {nearestWhole(x0 + (x1 - x0 - w) / 2), nearestWhole(y0 + (y1 - y0 - h) / 2), w, h};
}

// The angle of a direction in degrees clockwise (y down) in [0, 360); whole quarters exact,
// which the renderer turns without interpolating.
double degrees(double dx, double dy) {
  if (dy == 0) return dx > 0 ? 0 : 180;
  if (dx == 0) return dy > 0 ? 90 : 270;
  double a = std::atan2(dy, dx) * 180 / std::numbers::pi;
  return a < 0 ? a + 360 : a;
}

}  // namespace

CopyPlacement placeCopy(const SDL_Vertex* q) {
  const SDL_FPoint &tl = q[0].position, &tr = q[1].position, &br = q[2].position,
                   &bl = q[3].position;
  // The picture's x and y axes on the output.
  const double ux = tr.x - tl.x, uy = tr.y - tl.y, vx = bl.x - tl.x, vy = bl.y - tl.y;
  const double w = std::hypot(ux, uy), h = std::hypot(vx, vy);
  CopyPlacement out;
  // A parallelogram that closes (within float rounding), its sides a pixel or more long.
  const bool closes = std::fabs(br.x - (tr.x + bl.x - tl.x)) < 0.01 &&
                      std::fabs(br.y - (tr.y + bl.y - tl.y)) < 0.01;
  if (w < 1 || h < 1 || !closes) return out;
  if (std::fabs(ux * vx + uy * vy) > kSquareness * w * h) return out;  // sheared
  const bool mirrored = ux * vy - uy * vx < 0;
  if (uy == 0 && vx == 0) {
    // Upright: at most mirrored on either axis, which a copy with flips draws.
    out.place = boxOf(q);
    out.flip = static_cast<SDL_RendererFlip>((ux < 0 ? SDL_FLIP_HORIZONTAL : 0) |
                                             (vy < 0 ? SDL_FLIP_VERTICAL : 0));
    out.way = out.flip == SDL_FLIP_NONE ? DrawWay::Copy : DrawWay::CopyTurned;
    return out;
  }
  if (w * h > kMostTurnedCopyPixels) return out;
  // Mirrored, the picture is flipped across its width first: its x axis then runs backwards.
  out.way = DrawWay::CopyTurned;
  out.flip = mirrored ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE;
  out.angle = mirrored ? degrees(-ux, -uy) : degrees(ux, uy);
  const double cx = (tl.x + br.x) / 2.0, cy = (tl.y + br.y) / 2.0;
  out.place = {static_cast<float>(cx - w / 2), static_cast<float>(cy - h / 2),
               wholeIfNearly(static_cast<float>(w)), wholeIfNearly(static_cast<float>(h))};
  return out;
}

namespace {

// One axis of cutToFrame: the texels [start, start + count) over [at, at + length) pixels, cut
// to the texels that reach [0, frame).
bool cutAxis(int& start, int& count, float& at, float& length, int frame) {
  if (at >= 0 && at + length <= frame) return true;
  const double scale = static_cast<double>(length) / count;
  const double from = std::max(0.0, static_cast<double>(-at));
  const double to = std::min(static_cast<double>(length), frame - static_cast<double>(at));
  if (to <= from) return false;
  const int first = std::clamp(static_cast<int>(std::floor(from / scale)), 0, count - 1);
  const int last = std::clamp(static_cast<int>(std::ceil(to / scale)), first + 1, count);
  start += first;
  count = last - first;
  at = static_cast<float>(at + first * scale);
  length = static_cast<float>(count * scale);
  return true;
}

}  // namespace

bool cutToFrame(SDL_Rect& source, SDL_FRect& place, int frameW, int frameH) {
  if (place.w == source.w && place.h == source.h && source.w > 0 && source.h > 0)
    return true;  // a blit clips exactly
  return cutToWholeTexels(source, place, frameW, frameH);
}

bool cutToWholeTexels(SDL_Rect& source, SDL_FRect& place, int frameW, int frameH) {
  if (source.w <= 0 || source.h <= 0 || place.w <= 0 || place.h <= 0) return false;
  SDL_Rect s = source;
  SDL_FRect p = place;
  if (!cutAxis(s.x, s.w, p.x, p.w, frameW) || !cutAxis(s.y, s.h, p.y, p.h, frameH)) return false;
  source = s;
  place = p;
  return true;
}

}  // namespace kiln
