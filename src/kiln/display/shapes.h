// Vector shapes: rectangles, rounded rectangles and lines.
#pragma once

#include <vector>

#include "kiln/display/box_object.h"

namespace kiln {

// A filled box with an optional border, w by h, centred on its reference point by default.
class Rect : public BoxObject {
 public:
  Rect(double w, double h, double cornerRadius = 0);

  double cornerRadius() const { return radius_; }
  void setCornerRadius(double r);
  const Colour& fill() const { return fill_; }
  void setFill(Colour c);
  const Colour& stroke() const { return stroke_; }
  double strokeWidth() const { return strokeWidth_; }
  void setStroke(Colour c, double width);

 private:
  double radius_;
  Colour fill_;
  Colour stroke_{0, 0, 0, 1};
  double strokeWidth_ = 0;
};

// A polyline through its points, in its own coordinates; the first point is the origin.
class Line : public DisplayObject {
 public:
  Line(Point from, Point to);

  Bounds geometry() const override;
  bool hitsPoint(Point) const override { return false; }  // lines are drawn, not touched

  void append(Point p);  // a point relative to the first one
  const std::vector<Point>& points() const { return points_; }
  const Colour& colour() const { return colour_; }
  double strokeWidth() const { return width_; }
  void setColour(Colour c);
  void setStrokeWidth(double w);

 private:
  std::vector<Point> points_;
  Colour colour_;
  double width_ = 1;
};

}  // namespace kiln
