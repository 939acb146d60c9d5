// The rigid-body physics world (Box2D underneath): y down, 30 px per metre, bodies that never
// sleep, a fixed 60 Hz step inside the frame; display objects follow their bodies.
//
// A body lives in the coordinates of its object's parent: the object's (x, y) is the body's
// position and its rotation the body's angle. Code that moves an object with a body moves the
// body with it at the next step. Removing the object from the display removes its body.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "kiln/core/run_loop.h"
#include "kiln/display/display_object.h"
#include "kiln/display/geometry.h"

namespace kiln {

// A body's material. The defaults are the engine's default material.
struct BodyDef {
  double density = 1;          // kg per square metre
  double friction = 0.3;       // 0 to 1
  double bounce = 0.2;         // restitution, 0 to 1
  bool fixedRotation = false;  // never turns, whatever hits it
};

class Physics {
 public:
  static constexpr double kPixelsPerMetre = 30;
  static constexpr double kStepMs = 1000.0 / 60.0;
  static constexpr int kMaxStepsPerFrame = 4;  // a late frame catches up at most this far

  Physics();
  ~Physics();
  Physics(const Physics&) = delete;
  Physics& operator=(const Physics&) = delete;

  // Gravity in m/s², x right, y down: (0, 10) pulls down the screen. It may be set before
  // start() and changed at any time.
  void setGravity(double x, double y);
  Point gravity() const { return gravity_; }

  // Starts stepping the world; bodies can be added before.
  void start();
  bool started() const { return started_; }

  // Gives a shown object a dynamic body shaped as its box, at rest. False (with a log line)
  // when the object already has one or is not in the display.
  bool addBody(const DisplayObjectRef& object, const BodyDef& def = {});
  // Takes an object's body away; false when it had none.
  bool removeBody(const DisplayObject& object);
  bool hasBody(const DisplayObject& object) const;
  std::size_t bodyCount() const;

  // Velocity in content units per second; spin in degrees per second, positive clockwise.
  // Both do nothing for an object without a body.
  void setLinearVelocity(const DisplayObject& object, double vx, double vy);
  std::optional<Point> linearVelocity(const DisplayObject& object) const;
  void setAngularVelocity(const DisplayObject& object, double degreesPerSecond);
  std::optional<double> angularVelocity(const DisplayObject& object) const;

  // The frame system: runs the fixed steps due since the last frame, then moves each object to
  // its body.
  void step(const FrameInfo& frame);

 private:
  struct World;
  void dropDeadBodies();
  void takeMovesFromObjects();
  void moveObjectsToBodies();

  Point gravity_{0, 9.8};  // before the world, which starts with it
  std::unique_ptr<World> world_;
  bool started_ = false;
  double pendingMs_ = 0;
};

}  // namespace kiln
