// Content laid out for 480x800 on the screens phones have: one scale that keeps the aspect, and
// the visible area extended to the screen's edges, in content units.
#include <gtest/gtest.h>

#include "kiln/display/shapes.h"
#include "kiln/display/stage.h"

namespace kiln {
namespace {

struct FitCase {
  const char* name;
  double contentW, contentH, deviceW, deviceH;
  double scale;
  Bounds visible;
};

TEST(ContentFit, EachScreenGetsOneScaleAndTheVisibleAreaOfItsAspect) {
  const double third = 1.0 / 3;
  const FitCase cases[] = {
      {"the content's own size", 480, 800, 480, 800, 1, Bounds::box(0, 0, 480, 800)},
      {"no device size", 480, 800, 0, 0, 1, Bounds::box(0, 0, 480, 800)},
      {"720x1280", 480, 800, 720, 1280, 1.5, Bounds::box(0, -80 * third, 480, 800 + 160 * third)},
      {"1080x1920", 480, 800, 1080, 1920, 2.25,
       Bounds::box(0, -80 * third, 480, 800 + 160 * third)},
      {"1080x2340", 480, 800, 1080, 2340, 2.25, Bounds::box(0, -120, 480, 1040)},
      {"1440x3200", 480, 800, 1440, 3200, 3, Bounds::box(0, -400 * third, 480, 3200 * third)},
      {"sideways 2340x1080", 800, 480, 2340, 1080, 2.25, Bounds::box(-120, 0, 1040, 480)},
      // Wider than the content: the bands are at the sides.
      {"a tablet 1536x2048", 480, 800, 1536, 2048, 2.56, Bounds::box(-60, 0, 600, 800)},
      // Smaller than the content: the scale is below 1.
      {"240x400", 480, 800, 240, 400, 0.5, Bounds::box(0, 0, 480, 800)},
  };
  for (const FitCase& c : cases) {
    ContentFit fit = fitContent(c.contentW, c.contentH, c.deviceW, c.deviceH);
    EXPECT_NEAR(fit.scale, c.scale, 1e-9) << c.name;
    EXPECT_NEAR(fit.visible.xMin, c.visible.xMin, 1e-9) << c.name;
    EXPECT_NEAR(fit.visible.yMin, c.visible.yMin, 1e-9) << c.name;
    EXPECT_NEAR(fit.visible.width(), c.visible.width(), 1e-9) << c.name;
    EXPECT_NEAR(fit.visible.height(), c.visible.height(), 1e-9) << c.name;
    // The visible area is the whole device screen: its corners are the screen's.
    Point far = fit.toDevice({fit.visible.xMax, fit.visible.yMax});
    if (c.deviceW > 0) {
      EXPECT_NEAR(far.x, c.deviceW, 1e-9) << c.name;
      EXPECT_NEAR(far.y, c.deviceH, 1e-9) << c.name;
    }
  }
}

TEST(ContentFit, DevicePixelsAndContentUnitsGoBackAndForth) {
  ContentFit fit = fitContent(480, 800, 1080, 1920);
  // A pixel P lands at P / 2.25 from the visible area's corner, which lies 26.67 units above
  // the content's.
  Point p = fit.toContent({540, 960});
  EXPECT_NEAR(p.x, 240, 1e-9);
  EXPECT_NEAR(p.y, 400, 1e-9);
  p = fit.toContent({225, 45});
  EXPECT_NEAR(p.x, 100, 1e-9);
  EXPECT_NEAR(p.y, 20 - 80.0 / 3, 1e-9);
  Point back = fit.toDevice(p);
  EXPECT_NEAR(back.x, 225, 1e-9);
  EXPECT_NEAR(back.y, 45, 1e-9);
}

TEST(ContentFit, TheStageTakesATouchBeyondTheContentBoxOnATallScreen) {
  Stage stage(480, 800, 1080, 2340);
  EXPECT_DOUBLE_EQ(stage.contentScale(), 2.25);
  EXPECT_DOUBLE_EQ(stage.width(), 480);
  EXPECT_DOUBLE_EQ(stage.height(), 800);
  // A band along the screen's bottom edge, below the content box, as a layout on the visible
  // area places it.
  const Bounds& visible = stage.visible();
  auto band = std::make_shared<Rect>(visible.width(), 40);
  band->setPosition(visible.centre().x, visible.yMax - 20);
  stage.root()->insert(band);
  std::vector<Point> got;
  band->addEventListener("tap", [&](TouchEvent& e) {
    got.push_back({e.x, e.y});
    return true;
  });
  // The device's bottom row of pixels.
  Point p = stage.fit().toContent({540, 2339});
  stage.tap(p.x, p.y, 0);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NEAR(got[0].x, 240, 1e-9);
  EXPECT_NEAR(got[0].y, 920 - 1 / 2.25, 1e-9);
}

}  // namespace
}  // namespace kiln
