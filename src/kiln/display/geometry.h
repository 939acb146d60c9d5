// 2D points, boxes and affine transforms. Content coordinates: x right, y down, angles in
// degrees clockwise.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace kiln {

struct Point {
  double x = 0;
  double y = 0;
};

// An axis-aligned box. An empty box (no points yet) has xMin > xMax.
struct Bounds {
  double xMin = std::numeric_limits<double>::infinity();
  double yMin = std::numeric_limits<double>::infinity();
  double xMax = -std::numeric_limits<double>::infinity();
  double yMax = -std::numeric_limits<double>::infinity();

  static Bounds box(double x, double y, double w, double h) { return {x, y, x + w, y + h}; }
  bool empty() const { return xMin > xMax || yMin > yMax; }
  double width() const { return empty() ? 0 : xMax - xMin; }
  double height() const { return empty() ? 0 : yMax - yMin; }
  Point centre() const { return {(xMin + xMax) / 2, (yMin + yMax) / 2}; }
  void add(Point p) {
    xMin = std::min(xMin, p.x);
    yMin = std::min(yMin, p.y);
    xMax = std::max(xMax, p.x);
    yMax = std::max(yMax, p.y);
  }
  void add(const Bounds& b) {
    if (b.empty()) return;
    add(Point{b.xMin, b.yMin});
    add(Point{b.xMax, b.yMax});
  }
  bool contains(Point p) const { return p.x >= xMin && p.x <= xMax && p.y >= yMin && p.y <= yMax; }
};

// x' = a*x + c*y + tx ; y' = b*x + d*y + ty
struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static Matrix translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
  static Matrix scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  static Matrix rotate(double degrees) {
    double r = degrees * std::numbers::pi / 180.0;
    double cs = std::cos(r), sn = std::sin(r);
    // With y down, a positive angle turns clockwise on screen.
    return {cs, sn, -sn, cs, 0, 0};
  }

  // this * o: apply o first, then this.
  Matrix operator*(const Matrix& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }
  Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  double determinant() const { return a * d - b * c; }
  bool invertible() const { return std::fabs(determinant()) > 1e-12; }
  Matrix inverse() const {
    double det = determinant();
    if (std::fabs(det) <= 1e-12) return {0, 0, 0, 0, 0, 0};
    double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
  }
  // The box that holds the transformed corners of `box`.
  Bounds apply(const Bounds& box) const {
    Bounds out;
    if (box.empty()) return out;
    out.add(apply(Point{box.xMin, box.yMin}));
    out.add(apply(Point{box.xMax, box.yMin}));
    out.add(apply(Point{box.xMin, box.yMax}));
    out.add(apply(Point{box.xMax, box.yMax}));
    return out;
  }
};

// Content laid out for one screen size, shown on a device screen of another: scaled by one factor
// that keeps its aspect, centred, and extended to the screen's edges. The visible area, in
// content units, then starts above or left of the content's origin on a screen taller or wider
// than the content, and is larger than the content there; a frame a bit off the content's aspect
// shows more of the world, never black bands.
struct ContentFit {
  double scale = 1;  // device pixels per content unit
  Bounds visible;    // the whole device screen, in content units

  // Content units to device pixels, and back.
  Point toDevice(Point content) const {
    return {(content.x - visible.xMin) * scale, (content.y - visible.yMin) * scale};
  }
  Point toContent(Point device) const {
    return {visible.xMin + device.x / scale, visible.yMin + device.y / scale};
  }
};

// A device size of zero (or less) means the content size: a scale of 1.
inline ContentFit fitContent(double contentW, double contentH, double deviceW, double deviceH) {
  if (deviceW <= 0 || deviceH <= 0 || contentW <= 0 || contentH <= 0)
    return {1, Bounds::box(0, 0, std::max(contentW, 0.0), std::max(contentH, 0.0))};
  double scale = std::min(deviceW / contentW, deviceH / contentH);
  double w = deviceW / scale, h = deviceH / scale;
  return {scale, Bounds::box((contentW - w) / 2, (contentH - h) / 2, w, h)};
}

}  // namespace kiln
