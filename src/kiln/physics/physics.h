// The rigid-body physics world (Box2D underneath): y down, 30 px per metre, bodies that never
// sleep, a fixed 60 Hz step inside the frame; display objects follow their bodies.
#pragma once

#include "kiln/display/geometry.h"

namespace kiln {

class Physics {
 public:
  // Gravity in the world's units (m/s², x right, y down). It may be set before start(); the
  // world reads it when it starts.
  void setGravity(double x, double y);
  Point gravity() const { return gravity_; }

  void start();
  bool started() const { return started_; }

 private:
  Point gravity_{0, 9.8};
  bool started_ = false;
};

}  // namespace kiln
