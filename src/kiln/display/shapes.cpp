/*
 * Keeps the look of boxes and polylines; each setter ends with markDisplayChanged(), and the
 * corner radius and stroke widths are held at zero or more.
 */
#include "kiln/display/shapes.h"

#include <algorithm>

namespace kiln {

Rect::Rect(double w, double h, double cornerRadius)
    : BoxObject(cornerRadius > 0 ? ObjectType::RoundedRect : ObjectType::Rect, w, h),
      radius_(std::max(0.0, cornerRadius)) {}

void Rect::setCornerRadius(double r) {
  radius_ = std::max(0.0, r);
  markDisplayChanged();
}
void Rect::setFill(Colour c) {
  fill_ = c;
  markDisplayChanged();
}
void Rect::setStroke(Colour c, double width) {
  stroke_ = c;
  strokeWidth_ = std::max(0.0, width);
  markDisplayChanged();
}

// From (10, 20) to (15, 50) the points are (0, 0) and (5, 30) and the object sits at (10, 20), so
// moving the line leaves its points alone.
Line::Line(Point from, Point to) : DisplayObject(ObjectType::Line) {
  points_.push_back({0, 0});
  points_.push_back({to.x - from.x, to.y - from.y});
  setPosition(from.x, from.y);
}

Bounds Line::geometry() const {
  Bounds b;
  for (auto p : points_) b.add(p);
  return b;
}

void Line::append(Point p) {
  points_.push_back(p);
  markDisplayChanged();
}
void Line::setColour(Colour c) {
  colour_ = c;
  markDisplayChanged();
}
void Line::setStrokeWidth(double w) {
  width_ = std::max(0.0, w);
  markDisplayChanged();
}

}  // namespace kiln
