/*
 * Tilts the headless engine and checks the rotation that cAccelerometer's handler gives a
 * rectangle. The handler acts within the tilt call, so no test runs the loop before looking.
 */
#include "vexmap/lib/cAccelerometer.h"

#include <gtest/gtest.h>

#include "app_fixture.h"
#include "kiln/display/shapes.h"

namespace vexmap {
namespace {

class AccelerometerTest : public testing::AppTest {
 protected:
  // The base SetUp comes first: makeEngine builds its folders from the `root` set there.
  void SetUp() override {
    AppTest::SetUp();
    makeEngine();
  }
  std::shared_ptr<kiln::Rect> wheel = std::make_shared<kiln::Rect>(100, 100);
};

TEST_F(AccelerometerTest, EachReadingTurnsTheObjectAtOnceToTheAngleOfGravity) {
  auto handler = cAccelerometer::keepVertical(wheel);
  // Upright reads 360, not 0, and the diagonal 315 lies halfway between 360 and 270.
  struct Case {
    double xGravity, yGravity, rotation;
  } cases[] = {{0, -1, 360}, {1, 0, 270}, {-1, 0, 90}, {0, 1, 180}, {0.5, -0.5, 315}};
  for (const auto& c : cases) {
    engine->tilt(c.xGravity, c.yGravity);
    EXPECT_DOUBLE_EQ(wheel->rotation(), c.rotation) << c.xGravity << "," << c.yGravity;
  }
}

TEST_F(AccelerometerTest, APausedHandlerIgnoresTheTiltUntilResumedAndAttachesOnlyOnce) {
  auto handler = cAccelerometer::keepVertical(wheel);
  cAccelerometer::pause(handler);
  EXPECT_FALSE(handler->attached());
  engine->tilt(1, 0);
  // This tilt would give 270 if the handler were listening.
  EXPECT_EQ(wheel->rotation(), 0);
  cAccelerometer::resume(handler);
  cAccelerometer::resume(handler);
  engine->tilt(1, 0);
  EXPECT_EQ(wheel->rotation(), 270);
  cAccelerometer::pause(handler);  // one pause detaches it, however often it was resumed
  engine->tilt(-1, 0);
  EXPECT_EQ(wheel->rotation(), 270);
}

TEST_F(AccelerometerTest, AHandlerDoesNotKeepItsObjectAlive) {
  // A weak pointer watches the rectangle without owning it, so it expires only if the handler
  // holds no owning pointer either.
  std::weak_ptr<kiln::Rect> gone = wheel;
  auto handler = cAccelerometer::keepVertical(wheel);
  wheel.reset();
  EXPECT_TRUE(gone.expired());
  engine->tilt(1, 0);  // nothing left to turn
  EXPECT_TRUE(handler->attached());
}

}  // namespace
}  // namespace vexmap
