// Bodies on the engine's 60 Hz frame: gravity, velocity, spin, removal, objects following.
#include <gtest/gtest.h>

#include <cmath>

#include "kiln/backend/headless/headless_backend.h"
#include "kiln/display/shapes.h"
#include "kiln/engine.h"

namespace kiln {
namespace {

class PhysicsTest : public ::testing::Test {
 protected:
  PhysicsTest() : engine(std::make_unique<HeadlessBackend>(), EngineConfig{}) {
    std::string error;
    EXPECT_TRUE(engine.start(&error)) << error;
    engine.physics().start();
  }
  std::shared_ptr<Rect> box(double x, double y) {
    auto r = std::make_shared<Rect>(30, 30);
    r->setPosition(x, y);
    engine.stage().root()->insert(r);
    return r;
  }
  Physics& physics() { return engine.physics(); }

  Engine engine;
};

TEST_F(PhysicsTest, BodyUnderGravityFallsDownTheScreenAndTurnsClockwiseForPositiveSpin) {
  physics().setGravity(0, 10);  // 10 m/s², down the screen
  auto sign = box(100, 100);
  ASSERT_TRUE(physics().addBody(sign));
  physics().setAngularVelocity(*sign, 90);
  engine.loop().runFor(1000);
  // Half g t² = 5 m = 150 px (a little more with one-sided steps), with no sideways drift.
  EXPECT_NEAR(sign->y() - 100, 150, 10);
  EXPECT_NEAR(sign->x(), 100, 1e-3);
  EXPECT_NEAR(sign->rotation(), 90, 5) << "positive degrees per second turn clockwise";
  EXPECT_NEAR(physics().linearVelocity(*sign)->y, 300, 10) << "g t = 10 m/s = 300 px/s";
}

TEST_F(PhysicsTest, VelocityIsInUnitsPerSecondAndGravityFollowsChanges) {
  physics().setGravity(0, 0);
  auto a = box(100, 100);
  ASSERT_TRUE(physics().addBody(a));
  physics().setLinearVelocity(*a, 60, -30);
  engine.loop().runFor(1000);
  EXPECT_NEAR(a->x(), 160, 2);
  EXPECT_NEAR(a->y(), 70, 2);
  // Sideways gravity (the device held on its side) pulls sideways from then on.
  physics().setGravity(-10, 0);
  physics().setLinearVelocity(*a, 0, 0);
  engine.loop().runFor(1000);
  EXPECT_NEAR(a->x(), 160 - 150, 10);
  EXPECT_NEAR(a->y(), 70, 1e-3);
}

TEST_F(PhysicsTest, ARemovedBodyLeavesItsObjectWhereItIs) {
  physics().setGravity(0, 10);
  auto a = box(100, 100);
  ASSERT_TRUE(physics().addBody(a));
  EXPECT_FALSE(physics().addBody(a)) << "one body per object";
  engine.loop().runFor(500);
  double y = a->y();
  EXPECT_GT(y, 100);
  EXPECT_TRUE(physics().removeBody(*a));
  EXPECT_FALSE(physics().removeBody(*a));
  engine.loop().runFor(500);
  EXPECT_EQ(a->y(), y);
  // A new body starts at rest where the object is, without the old one's speed.
  ASSERT_TRUE(physics().addBody(a));
  EXPECT_NEAR(physics().linearVelocity(*a)->y, 0, 1e-9);
  EXPECT_NEAR(physics().angularVelocity(*a).value(), 0, 1e-9);
}

TEST_F(PhysicsTest, RemovingTheObjectFromTheDisplayRemovesItsBody) {
  auto a = box(100, 100);
  auto b = box(200, 100);
  ASSERT_TRUE(physics().addBody(a));
  ASSERT_TRUE(physics().addBody(b));
  a->removeSelf();
  engine.loop().runFor(100);
  EXPECT_EQ(physics().bodyCount(), 1u);
  EXPECT_FALSE(physics().hasBody(*a));
  EXPECT_FALSE(physics().addBody(a)) << "an object out of the display gets no body";
}

TEST_F(PhysicsTest, ObjectMovedByCodeTakesItsBodyAlong) {
  physics().setGravity(0, 0);
  auto a = box(100, 100);
  ASSERT_TRUE(physics().addBody(a));
  engine.loop().runFor(100);
  a->setPosition(300, 50);  // as a finger dragging it would
  engine.loop().runFor(100);
  EXPECT_NEAR(a->x(), 300, 1e-3);
  EXPECT_NEAR(a->y(), 50, 1e-3);
}

TEST_F(PhysicsTest, BodiesCollideUsingTheObjectsBoxes) {
  physics().setGravity(0, 0);
  auto a = box(100, 100);
  auto b = box(200, 100);  // 30-unit boxes, 100 apart
  ASSERT_TRUE(physics().addBody(a));
  ASSERT_TRUE(physics().addBody(b));
  physics().setLinearVelocity(*a, 300, 0);
  engine.loop().runFor(1000);
  // They met: b was pushed right, and a never passed through it.
  EXPECT_GT(b->x(), 210);
  EXPECT_LT(a->x(), b->x() - 29);
}

// A box struck off its centre turns; one with a fixed rotation is pushed along but keeps its
// angle.
TEST_F(PhysicsTest, ABodyWithAFixedRotationIsPushedButNeverTurned) {
  for (bool fixed : {false, true}) {
    SCOPED_TRACE(fixed ? "fixed rotation" : "free");
    physics().setGravity(0, 0);
    auto a = box(100, 100);
    auto b = box(200, 115);  // struck half-way off its centre
    ASSERT_TRUE(physics().addBody(a));
    ASSERT_TRUE(physics().addBody(b, BodyDef{.fixedRotation = fixed}));
    physics().setLinearVelocity(*a, 300, 0);
    engine.loop().runFor(1000);
    EXPECT_GT(b->x(), 210);
    if (fixed) {
      EXPECT_NEAR(b->rotation(), 0, 1e-6);
      EXPECT_NEAR(*physics().angularVelocity(*b), 0, 1e-6);
    } else {
      EXPECT_GT(std::abs(b->rotation()), 1);
    }
    a->removeSelf();
    b->removeSelf();
  }
}

TEST_F(PhysicsTest, NothingMovesBeforeTheWorldStarts) {
  Engine idle(std::make_unique<HeadlessBackend>(), EngineConfig{});
  std::string error;
  ASSERT_TRUE(idle.start(&error));
  auto r = std::make_shared<Rect>(10, 10);
  idle.stage().root()->insert(r);
  ASSERT_TRUE(idle.physics().addBody(r));
  idle.loop().runFor(500);
  EXPECT_EQ(r->y(), 0);
  idle.physics().start();
  idle.loop().runFor(500);
  EXPECT_GT(r->y(), 0);
}

}  // namespace
}  // namespace kiln
