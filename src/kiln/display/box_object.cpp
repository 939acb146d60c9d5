/*
 * Holds a box's size, with both sides kept at zero or more.
 */
#include "kiln/display/box_object.h"

#include <algorithm>

namespace kiln {

BoxObject::BoxObject(ObjectType type, double w, double h)
    : DisplayObject(type), w_(std::max(0.0, w)), h_(std::max(0.0, h)) {
  initReferencePoint(ReferencePoint::Center);
}

void BoxObject::resize(double w, double h) {
  // With zero as the first argument, a NaN becomes zero as well.
  w_ = std::max(0.0, w);
  h_ = std::max(0.0, h);
  markDisplayChanged();
}

}  // namespace kiln
