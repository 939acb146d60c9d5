/*
 * Pins down the geometry of display objects and the tree they form. The geometry tests place
 * rectangles, some inside groups, and compare their screen bounds or mapped points with expected
 * numbers. A rectangle's own coordinates start at its top-left corner, while its position sets its
 * reference point, the centre unless changed. The remaining tests cover the limits of alpha and
 * the moving and removing of children.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kiln/display/group.h"
#include "kiln/display/shapes.h"

namespace kiln {
namespace {

// Rotated points are not exact in doubles (the cosine of 90 degrees comes out near 6e-17), hence
// the tolerance.
void expectNear(Point a, Point b) {
  EXPECT_NEAR(a.x, b.x, 1e-9);
  EXPECT_NEAR(a.y, b.y, 1e-9);
}

// setPosition places the centre, so the corner is shifted by half the size: left 10 and width 100
// give x = 60.
std::shared_ptr<Rect> rectAt(double left, double top, double w, double h) {
  auto r = std::make_shared<Rect>(w, h);
  r->setPosition(left + w / 2, top + h / 2);
  return r;
}

TEST(Transform, RectIsPlacedByItsCentre) {
  auto r = rectAt(10, 20, 100, 50);
  Bounds b = r->contentBounds();
  EXPECT_DOUBLE_EQ(b.xMin, 10);
  EXPECT_DOUBLE_EQ(b.yMin, 20);
  EXPECT_DOUBLE_EQ(b.xMax, 110);
  EXPECT_DOUBLE_EQ(b.yMax, 70);
}

TEST(Transform, PositiveRotationTurnsClockwiseOnScreen) {
  auto r = std::make_shared<Rect>(100, 10);  // centred on (0, 0)
  r->setRotation(90);
  // The right end (50, 0) turns down the screen.
  expectNear(r->localToContent({100, 5}), {0, 50});
}

TEST(Transform, ComposesThroughRotatedAndNonUniformlyScaledGroups) {
  auto outer = std::make_shared<Group>();
  outer->setPosition(200, 100);
  outer->setRotation(90);
  auto inner = std::make_shared<Group>();
  // Unequal factors make the order of scaling and turning matter; a uniform scale would give the
  // same point either way round.
  inner->setScale(2, 3);
  outer->insert(inner);
  auto r = rectAt(0, 0, 10, 10);  // centre (5, 5)
  r->setRotation(-90);
  inner->insert(r);
  // r's own top-left corner (0,0): r turns -90 about its centre (5,5): (0,0)->(0,10) in inner;
  // scale (2,3): (0,30); outer turns +90: (x,y)->(-y,x): (-30,0); moved: (170,100).
  expectNear(r->localToContent({0, 0}), {170, 100});
  // And back again.
  expectNear(r->contentToLocal({170, 100}), {0, 0});
}

TEST(Transform, ChangingTheReferencePointKeepsTheObjectInPlace) {
  auto r = rectAt(10, 20, 100, 50);
  r->setRotation(30);
  // Turned and unequally scaled, the corner is not simply half the width and height from the
  // centre, so a shift that ignored either would move the bounds.
  r->setScale(2, 0.5);
  Bounds before = r->contentBounds();
  r->setReferencePoint(ReferencePoint::BottomLeft);
  Bounds after = r->contentBounds();
  EXPECT_NEAR(before.xMin, after.xMin, 1e-9);
  EXPECT_NEAR(before.yMax, after.yMax, 1e-9);
  // Now (x, y) is the bottom-left corner, and moving it puts that corner there.
  r->setRotation(0);
  r->setScale(1, 1);
  r->setPosition(0, 0);
  // Upright and unscaled, the box runs from 0 to 100 across and from -50 to 0 down.
  EXPECT_NEAR(r->contentBounds().xMin, 0, 1e-9);
  EXPECT_NEAR(r->contentBounds().yMax, 0, 1e-9);
}

TEST(Transform, NamedReferencePointsOfABox) {
  Bounds box = Bounds::box(0, 0, 10, 20);
  struct Case {
    const char* name;
    Point at;
  } cases[] = {{"center", {5, 10}},     {"topLeft", {0, 0}},       {"topCenter", {5, 0}},
               {"topRight", {10, 0}},   {"centerLeft", {0, 10}},   {"centerRight", {10, 10}},
               {"bottomLeft", {0, 20}}, {"bottomCenter", {5, 20}}, {"bottomRight", {10, 20}}};
  for (const auto& c : cases) {
    auto rp = referencePointFromName(c.name);
    ASSERT_TRUE(rp) << c.name;
    expectNear(referencePointIn(box, *rp), c.at);
  }
  EXPECT_FALSE(referencePointFromName("middle"));
}

TEST(Alpha, IsKeptWithinZeroAndOneAtAndPastItsEnds) {
  struct Case {
    double set, want;
  } cases[] = {{0, 0},
               {1, 1},
               {0.5, 0.5},
               {-0.001, 0},
               {1.001, 1},
               {-1e300, 0},
               {1e300, 1},
               {std::numeric_limits<double>::infinity(), 1},
               {std::nan(""), 0.25}};
  for (auto c : cases) {
    Rect r(10, 10);
    // NaN must leave the old alpha alone; no other case wants 0.25, so it shows that the set was
    // ignored.
    r.setAlpha(0.25);
    r.setAlpha(c.set);
    EXPECT_EQ(r.alpha(), c.want) << c.set;
  }
}

TEST(Tree, InsertMovesAChildAndRemoveTakesItsChildren) {
  auto a = std::make_shared<Group>();
  auto b = std::make_shared<Group>();
  auto r1 = rectAt(0, 0, 1, 1), r2 = rectAt(0, 0, 1, 1), r3 = rectAt(0, 0, 1, 1);
  a->insert(r1);
  a->insert(r2);
  a->insertAt(0, r3);
  EXPECT_EQ(a->child(0), r3);
  b->insert(r1);  // moved, not copied
  EXPECT_EQ(a->numChildren(), 2u);
  EXPECT_EQ(r1->parent(), b);
  a->insert(b);
  b->removeSelf();
  EXPECT_EQ(b->parent(), nullptr);
  EXPECT_TRUE(b->isRemoved());
  // r1 was not removed itself: it counts as removed through b, the group that holds it.
  EXPECT_TRUE(r1->isRemoved());
  EXPECT_EQ(a->numChildren(), 2u);
  b->insert(a);  // a group holding b's old parent is fine; a cycle is not made
  a->insert(b);
  EXPECT_NE(b->parent(), a);
}

}  // namespace
}  // namespace kiln
