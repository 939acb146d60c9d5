/*
 * Moves a rectangle with transitions on a headless engine and checks where it is at chosen
 * moments. A test sets targets and a time, hands them to `to()` and runs the loop, which steps the
 * rectangle along and reports the end through onComplete. Time is virtual, so the expected moments
 * can be stated to the millisecond.
 */
#include "kiln/tween/transition.h"

#include <gtest/gtest.h>

#include "kiln/display/shapes.h"
#include "support/headless_engine.h"

namespace kiln {
namespace {

struct TransitionTest : ::testing::Test {
  std::unique_ptr<Engine> engine = testing::makeHeadlessEngine();
  std::shared_ptr<Rect> rect = std::make_shared<Rect>(10, 10);
};

TEST_F(TransitionTest, EndsExactlyAtItsDurationOnItsTargets) {
  engine->loop().runFor(7);  // start off the frame grid
  double doneAt = -1;
  TweenParams p;
  p.to.x = 100;
  p.to.alpha = 0.25;
  p.to.rotation = 90;
  p.time = 333;
  p.onComplete = [&](const DisplayObjectRef& target) {
    doneAt = engine->now();
    EXPECT_EQ(target, rect);
  };
  engine->transitions().to(rect, p);
  engine->loop().runFor(200);
  EXPECT_GT(rect->x(), 0);
  EXPECT_LT(rect->x(), 100);
  engine->loop().runFor(200);
  // 7 + 333 = 340: the duration counts from the moment of `to()`, not from a frame before or after
  // it.
  EXPECT_EQ(doneAt, 340);
  EXPECT_EQ(rect->x(), 100);
  EXPECT_EQ(rect->alpha(), 0.25);
  EXPECT_EQ(rect->rotation(), 90);
}

TEST_F(TransitionTest, BegunByALateTimerItKeepsItsLengthFromWhenThatTimerWasDue) {
  auto& clock = static_cast<VirtualClock&>(engine->clock());
  double doneAt = -1;
  engine->timers().after(100, [&] {
    TweenParams p;
    p.to.x = 100;
    p.time = 100;
    p.onComplete = [&](const DisplayObjectRef&) { doneAt = engine->now(); };
    engine->transitions().to(rect, p);
  });
  clock.advanceTo(110);  // the turn that runs the timer comes 10 ms late, as on the real clock
  engine->loop().turn();
  engine->loop().runFor(40);
  // Counted from the due time of 100, 150 ms is half of the way and 200 ms the end; counted from
  // the late turn at 110 it would be 40 and 210.
  EXPECT_NEAR(rect->x(), 50, 1e-9);  // half way at the frame of 150 ms
  engine->loop().runFor(50);
  EXPECT_EQ(doneAt, 200);
  EXPECT_EQ(rect->x(), 100);
}

TEST_F(TransitionTest, IsLinearAndTakesFiveHundredMillisecondsWithoutATime) {
  double doneAt = -1;
  TweenParams p;
  p.to.width = 110;
  p.onComplete = [&](const DisplayObjectRef&) { doneAt = engine->now(); };
  engine->transitions().to(rect, p);
  engine->loop().runFor(250);
  EXPECT_NEAR(rect->width(), 60, 1e-9);  // half way at the frame of 250 ms
  engine->loop().runFor(300);
  EXPECT_EQ(doneAt, Transitions::kDefaultTime);
  EXPECT_EQ(rect->width(), 110);
}

TEST_F(TransitionTest, CancelledTransitionStaysWhereItWasAndNeverCompletes) {
  bool completed = false;
  TweenParams p;
  p.to.y = 1000;
  p.time = 1000;
  p.onComplete = [&](const DisplayObjectRef&) { completed = true; };
  auto id = engine->transitions().to(rect, p);
  engine->loop().runFor(500);
  double where = rect->y();
  EXPECT_TRUE(engine->transitions().cancel(id));
  engine->loop().runFor(1000);
  EXPECT_FALSE(completed);
  EXPECT_EQ(rect->y(), where);
  // The first cancel used the id up, so a second finds nothing to stop.
  EXPECT_FALSE(engine->transitions().cancel(id));
}

TEST_F(TransitionTest, ZeroTimeLandsOnALaterTurn) {
  TweenParams p;
  p.to.xScale = 3;
  p.time = 0;
  engine->transitions().to(rect, p);
  // Even with no time to take, `to()` itself leaves the rectangle alone; the change waits for the
  // loop.
  EXPECT_EQ(rect->xScale(), 1);
  engine->loop().runFor(0);
  EXPECT_EQ(rect->xScale(), 3);
}

}  // namespace
}  // namespace kiln
