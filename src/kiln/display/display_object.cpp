/*
 * Holds the placement, visibility and touch listeners of a display object. Position, scale,
 * rotation and anchor are combined into a local matrix on demand, and the parents' matrices are
 * multiplied onto it to reach content coordinates; bounds and hit tests both start from that
 * result. The setters here raise one revision counter shared by all objects, so a change to how
 * something is drawn must go through them or call markDisplayChanged() itself.
 */
#include "kiln/display/display_object.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "kiln/display/group.h"

namespace kiln {
namespace {

// One counter for the whole display: a caller that keeps an earlier value can tell that something
// changed, but not which object.
std::uint64_t revision = 1;

struct NamedPoint {
  const char* name;
  ReferencePoint rp;
};
constexpr std::array<NamedPoint, 9> kPoints{{
    {"center", ReferencePoint::Center},
    {"topLeft", ReferencePoint::TopLeft},
    {"topCenter", ReferencePoint::TopCenter},
    {"topRight", ReferencePoint::TopRight},
    {"centerLeft", ReferencePoint::CenterLeft},
    {"centerRight", ReferencePoint::CenterRight},
    {"bottomLeft", ReferencePoint::BottomLeft},
    {"bottomCenter", ReferencePoint::BottomCenter},
    {"bottomRight", ReferencePoint::BottomRight},
}};

struct NamedProperty {
  const char* name;
  Property p;
};
constexpr std::array<NamedProperty, 8> kProperties{{
    {"x", Property::X},
    {"y", Property::Y},
    {"xScale", Property::XScale},
    {"yScale", Property::YScale},
    {"rotation", Property::Rotation},
    {"alpha", Property::Alpha},
    {"width", Property::Width},
    {"height", Property::Height},
}};

}  // namespace

std::uint64_t displayRevision() {
  return revision;
}
void markDisplayChanged() {
  ++revision;
}

std::optional<ReferencePoint> referencePointFromName(std::string_view name) {
  for (const auto& p : kPoints)
    if (name == p.name) return p.rp;
  return std::nullopt;
}

// Top is yMin, so y grows downwards: a box from (-50, -20) to (50, 20) has its BottomRight at (50,
// 20). An empty box gives (0, 0).
Point referencePointIn(const Bounds& box, ReferencePoint rp) {
  if (box.empty()) return {};
  double l = box.xMin, r = box.xMax, t = box.yMin, b = box.yMax;
  double cx = (l + r) / 2, cy = (t + b) / 2;
  switch (rp) {
    case ReferencePoint::Center: return {cx, cy};
    case ReferencePoint::TopLeft: return {l, t};
    case ReferencePoint::TopCenter: return {cx, t};
    case ReferencePoint::TopRight: return {r, t};
    case ReferencePoint::CenterLeft: return {l, cy};
    case ReferencePoint::CenterRight: return {r, cy};
    case ReferencePoint::BottomLeft: return {l, b};
    case ReferencePoint::BottomCenter: return {cx, b};
    case ReferencePoint::BottomRight: return {r, b};
  }
  return {cx, cy};
}

std::optional<Property> propertyFromName(std::string_view name) {
  for (const auto& p : kProperties)
    if (name == p.name) return p.p;
  return std::nullopt;
}

const char* propertyName(Property p) {
  for (const auto& np : kProperties)
    if (np.p == p) return np.name;
  return "?";
}

void DisplayObject::setX(double v) {
  x_ = v;
  markDisplayChanged();
}
void DisplayObject::setY(double v) {
  y_ = v;
  markDisplayChanged();
}
void DisplayObject::setPosition(double x, double y) {
  x_ = x;
  y_ = y;
  markDisplayChanged();
}
void DisplayObject::setXScale(double v) {
  xScale_ = v;
  markDisplayChanged();
}
void DisplayObject::setYScale(double v) {
  yScale_ = v;
  markDisplayChanged();
}
void DisplayObject::setScale(double sx, double sy) {
  xScale_ = sx;
  yScale_ = sy;
  markDisplayChanged();
}
void DisplayObject::setRotation(double degrees) {
  rotation_ = degrees;
  markDisplayChanged();
}
void DisplayObject::setAlpha(double v) {
  // A NaN (a tween divided by a zero length) would pass a clamp and reach the colour bytes.
  if (std::isnan(v)) return;
  // Values outside the range are pulled to its ends: 1.3 is stored as 1.
  alpha_ = std::clamp(v, 0.0, 1.0);
  markDisplayChanged();
}
void DisplayObject::setVisible(bool v) {
  visible_ = v;
  markDisplayChanged();
}

double DisplayObject::get(Property p) const {
  switch (p) {
    case Property::X: return x_;
    case Property::Y: return y_;
    case Property::XScale: return xScale_;
    case Property::YScale: return yScale_;
    case Property::Rotation: return rotation_;
    case Property::Alpha: return alpha_;
    case Property::Width: return width();
    case Property::Height: return height();
  }
  return 0;
}

// Goes through the setters, so the alpha clamp, the width and height overrides and the revision
// count apply here too.
void DisplayObject::set(Property p, double v) {
  switch (p) {
    case Property::X: setX(v); break;
    case Property::Y: setY(v); break;
    case Property::XScale: setXScale(v); break;
    case Property::YScale: setYScale(v); break;
    case Property::Rotation: setRotation(v); break;
    case Property::Alpha: setAlpha(v); break;
    case Property::Width: setWidth(v); break;
    case Property::Height: setHeight(v); break;
  }
}

// The point, in the object's own coordinates, that lands on (x, y) in the parent. With no
// reference point it is the origin; otherwise it is either the point kept by setReferencePoint()
// or one worked out afresh from the present geometry.
Point DisplayObject::anchor() const {
  if (!ref_) return {};
  if (!anchorFollowsGeometry()) return fixedAnchor_;
  return referencePointIn(geometry(), *ref_);
}

// Take an unturned, unscaled box from (-50, -20) to (50, 20), anchored at its centre and placed at
// (10, 10). TopLeft makes the new anchor (-50, -20), which lies at (-40, -10) in the parent; that
// becomes the position, and the centre still lands on (10, 10).
void DisplayObject::setReferencePoint(ReferencePoint rp) {
  Point newAnchor = referencePointIn(geometry(), rp);
  // Where the new anchor lies now in the parent: the object stays put on screen.
  Point at = localMatrix().apply(newAnchor);
  // Changed only after localMatrix() has been used above, since that matrix depends on the old
  // anchor.
  ref_ = rp;
  fixedAnchor_ = newAnchor;
  setPosition(at.x, at.y);
}

// The rightmost factor acts first: the anchor is moved to the origin, then scale and rotation act
// around it, and last it is carried to (x, y). In another order the object would swing or grow
// around some other point.
Matrix DisplayObject::localMatrix() const {
  Point a = anchor();
  return Matrix::translate(x_, y_) * Matrix::rotate(rotation_) * Matrix::scale(xScale_, yScale_) *
         Matrix::translate(-a.x, -a.y);
}

Matrix DisplayObject::worldMatrix() const {
  Matrix m = localMatrix();
  // Each parent goes on the left, so its transform acts after those of the objects inside it.
  for (auto p = parent(); p; p = p->parent()) m = p->localMatrix() * m;
  return m;
}

Bounds DisplayObject::contentBounds() const {
  return worldMatrix().apply(geometry());
}

void DisplayObject::removeSelf() {
  // The parent may hold the last reference: keep the object alive until it is marked.
  auto self = shared_from_this();
  if (auto p = parent()) p->remove(self);
  markRemoved();
}

void DisplayObject::markRemoved() {
  removed_ = true;
  markDisplayChanged();
}

// A hidden ancestor hides everything below it. Alpha is not looked at, so a fully transparent
// object still counts as shown.
bool DisplayObject::isShown() const {
  if (!visible_) return false;
  for (auto p = parent(); p; p = p->parent())
    if (!p->isVisible()) return false;
  return true;
}

ListenerId DisplayObject::addEventListener(std::string name, TouchListener fn) {
  return listeners_.add({std::move(name), std::move(fn)});
}

void DisplayObject::removeEventListener(ListenerId id) {
  listeners_.remove(id);
}

void DisplayObject::removeEventListeners(std::string_view name) {
  listeners_.removeIf([name](const NamedListener& l) { return l.name == name; });
}

bool DisplayObject::hasListener(std::string_view name) const {
  return listeners_.any([name](const NamedListener& l) { return l.name == name; });
}

// The object must be owned by a shared_ptr, or shared_from_this() throws. A listener for another
// event name is not called and counts as not having handled the event.
bool DisplayObject::dispatch(TouchEvent& event) {
  event.target = shared_from_this();
  return listeners_.callEach(
      [&](const NamedListener& l) { return l.name == event.name && l.fn(event); });
}

// The point is taken back into the object's own coordinates and tested against the plain box, so a
// turned object is hit only within its real outline, not in the corners of its content bounds. A
// scale of zero cannot be inverted, and such an object is never hit.
bool DisplayObject::hitsPoint(Point content) const {
  Matrix m = worldMatrix();
  if (!m.invertible()) return false;
  return geometry().contains(m.inverse().apply(content));
}

}  // namespace kiln
