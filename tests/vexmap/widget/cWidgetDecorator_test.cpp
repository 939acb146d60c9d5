/*
 * Checks how a decorator puts a rectangle behind a widget: which properties it insists on, where
 * the rectangle ends up and how it is drawn again. create() throws when a needed property is
 * absent; otherwise it yields a group with the background's group below and the widget above.
 * Changes made to the object's fields afterwards show once decorate() has replaced the rectangle.
 */
#include "vexmap/widget/cWidgetDecorator.h"

#include <gtest/gtest.h>

#include "kiln/display/shapes.h"
#include "widget_fixture.h"

namespace vexmap {
namespace {

using testing::thrown;

class DecoratorTest : public testing::WidgetTest {
 protected:
  // A 100 x 50 widget whose top-left corner is at the origin.
  static kiln::DisplayObjectRef widget() {
    auto rect = std::make_shared<kiln::Rect>(100, 50);
    // The reference point comes first, so that (0, 0) places the corner and the widget covers 0 to
    // 100 across and 0 to 50 down. The boxes expected below are worked out from that.
    rect->setReferencePoint(kiln::ReferencePoint::TopLeft);
    rect->setPosition(0, 0);
    return rect;
  }
  // The count shows that a redraw replaces the rectangle instead of adding one. The cast is not
  // checked at run time, so decorGrp must hold a Rect.
  static std::shared_ptr<kiln::Rect> background(const cWidgetDecorator& d) {
    EXPECT_EQ(d.decorGrp->numChildren(), 1u);
    return std::static_pointer_cast<kiln::Rect>(d.decorGrp->child(0));
  }
  static void expectBox(const kiln::DisplayObjectRef& o, kiln::Bounds want) {
    kiln::Bounds box = o->contentBounds();
    EXPECT_NEAR(box.xMin, want.xMin, 1e-9);
    EXPECT_NEAR(box.yMin, want.yMin, 1e-9);
    EXPECT_NEAR(box.xMax, want.xMax, 1e-9);
    EXPECT_NEAR(box.yMax, want.yMax, 1e-9);
  }
};

TEST_F(DecoratorTest, MissingPropertiesStop) {
  const cRGB grey{128, 128, 128};
  struct Case {
    const char* want;
    std::optional<cWidgetDecorator::Props> props;
  };
  // Past the first, a row lacks just the one needed property its message names, so the result does
  // not depend on the order of the checks.
  const Case cases[] = {
      {"decorator must have some properties", std::nullopt},
      {"decorator: no widget", cWidgetDecorator::Props{.backColour = grey}},
      {"decorator: no backColour", cWidgetDecorator::Props{.widget = widget()}},
      {"decorator: no borderColour",
       cWidgetDecorator::Props{.widget = widget(), .backColour = grey, .borderWidth = 5}},
  };
  for (const auto& c : cases) EXPECT_EQ(thrown([&] { cWidgetDecorator::create(c.props); }), c.want);
  // No border needs no colour.
  EXPECT_EQ(thrown([&] {
              cWidgetDecorator::create(cWidgetDecorator::Props{
                  .widget = widget(), .backColour = grey, .borderWidth = 0});
            }),
            "(nothing thrown)");
}

TEST_F(DecoratorTest, TheBackgroundReachesPaddingBeyondTheWidgetOnEverySide) {
  auto w = widget();
  auto d = cWidgetDecorator::create(cWidgetDecorator::Props{
      .widget = w, .backColour = cRGB{0, 0, 255}, .padding = 10, .alpha = 0.5});
  ASSERT_EQ(d->numChildren(), 2u);
  EXPECT_EQ(d->child(0), d->decorGrp);
  EXPECT_EQ(d->child(1), w);  // over the background, not made translucent by it
  EXPECT_EQ(d->decorGrp->alpha(), 0.5);
  EXPECT_EQ(w->alpha(), 1);
  auto bg = background(*d);
  // The widget's box grown by 10: 0 - 10 = -10 at the left and top, 100 + 10 = 110 at the right,
  // 50 + 10 = 60 at the bottom.
  expectBox(bg, {-10, -10, 110, 60});
  EXPECT_EQ(bg->cornerRadius(), 0);  // square
  EXPECT_EQ(bg->strokeWidth(), 0);
  EXPECT_EQ(bg->fill().b, 1);
  EXPECT_EQ(bg->fill().r, 0);
}

TEST_F(DecoratorTest, RoundedBorderedAndSizedBackgroundDrawnAgainByDecorate) {
  auto d = cWidgetDecorator::create(cWidgetDecorator::Props{.widget = widget(),
                                                            .backColour = cRGB{255, 255, 255},
                                                            .padding = 4,
                                                            .cornerRadius = 12,
                                                            .borderWidth = 3,
                                                            .borderColour = cRGB{255, 0, 0},
                                                            .width = 300,
                                                            .height = 80,
                                                            .borderInset = 10});
  auto first = background(*d);
  // A given width and height are the background's full size, while the padding still sets its
  // corner: -4 + 300 = 296 and -4 + 80 = 76. From the widget and padding alone it would end at 104
  // and 54. The border, 3 wide, does not widen these bounds.
  expectBox(first, {-4, -4, 296, 76});
  EXPECT_EQ(first->cornerRadius(), 12);
  EXPECT_EQ(first->strokeWidth(), 3);
  EXPECT_EQ(first->stroke().r, 1);
  EXPECT_EQ(first->stroke().g, 0);
  EXPECT_EQ(d->borderInset, 10);  // kept; the border stays on the edge

  d->cornerRadius = 0;
  d->borderWidth = 0;
  d->decorate();
  auto second = background(*d);
  EXPECT_TRUE(first->isRemoved());
  EXPECT_EQ(second->cornerRadius(), 0);
  EXPECT_EQ(second->strokeWidth(), 0);
  expectBox(second, {-4, -4, 296, 76});
}

}  // namespace
}  // namespace vexmap
