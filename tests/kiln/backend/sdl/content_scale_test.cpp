// The content scaled to the device's pixels on the SDL backend: the visible area fills the
// output whatever the turn, a window of another aspect shows the screen whole between bands, a
// window larger than the desktop is shrunk to fit, and texts are set at the output's pixels.
#include <gtest/gtest.h>

#include "kiln/backend/sdl/presentation.h"
#include "kiln/backend/sdl/scene_renderer.h"
#include "kiln/display/shapes.h"
#include "kiln/display/text.h"
#include "sdl_fixture.h"

namespace kiln {
namespace {

using testing::pixelAt;
using testing::Rgb;

const ContentFit kTall = fitContent(480, 800, 1080, 2340);

TEST(SdlContentScale, TheVisibleAreaFillsTheOutputAtEachTurn) {
  for (int turns = 0; turns < 4; ++turns) {
    int w = 0, h = 0;
    Presentation::windowSize(1080, 2340, turns, &w, &h);
    Presentation p{480, 800, turns, w, h, kTall.visible};
    EXPECT_DOUBLE_EQ(p.scale(), 2.25) << turns;
    Bounds out = p.contentToOutput().apply(kTall.visible);
    EXPECT_NEAR(out.xMin, 0, 1e-9) << turns;
    EXPECT_NEAR(out.yMin, 0, 1e-9) << turns;
    EXPECT_NEAR(out.xMax, w, 1e-9) << turns;
    EXPECT_NEAR(out.yMax, h, 1e-9) << turns;
  }
  // Unturned, a device pixel lands where the stage's own fit puts it (the headless backend's).
  Presentation p{480, 800, 0, 1080, 2340, kTall.visible};
  Point sdl = p.toContent(300, 2000), stage = kTall.toContent({300, 2000});
  EXPECT_NEAR(sdl.x, stage.x, 1e-9);
  EXPECT_NEAR(sdl.y, stage.y, 1e-9);
}

TEST(SdlContentScale, AWindowOfAnotherAspectShowsTheScreenWholeBetweenBands) {
  // Resized to a square: the screen keeps its aspect, centred, with bands at the sides.
  Presentation p{480, 800, 0, 1000, 1000, kTall.visible};
  EXPECT_NEAR(p.scale(), 1000 / 1040.0, 1e-12);
  Bounds out = p.contentToOutput().apply(kTall.visible);
  EXPECT_NEAR(out.height(), 1000, 1e-9);
  EXPECT_NEAR(out.width(), 480 * 1000 / 1040.0, 1e-9);
  EXPECT_NEAR(out.xMin, (1000 - out.width()) / 2, 1e-9);
  EXPECT_NEAR(out.yMin, 0, 1e-9);
  // And a click in the window still lands on the content point drawn under it.
  Point c = p.toContent(500, 500);
  EXPECT_NEAR(c.x, 240, 1e-9);
  EXPECT_NEAR(c.y, 400, 1e-9);
}

TEST(SdlContentScale, AWindowLargerThanTheDesktopIsShrunkToFitIt) {
  struct Case {
    const char* name;
    int w, h, areaW, areaH;
    double scale;
    int fitW, fitH;
  };
  const Case cases[] = {
      {"fits", 480, 800, 1280, 2000, 1, 480, 800},
      {"exactly the area", 1280, 2000, 1280, 2000, 1, 1280, 2000},
      {"a pixel too tall", 1280, 2001, 1280, 2000, 2000 / 2001.0, 1279, 2000},
      {"too tall", 1440, 2560, 1280, 2000, 2000 / 2560.0, 1125, 2000},
      {"too wide", 2340, 1080, 1920, 1080, 1920 / 2340.0, 1920, 886},
      {"no area known", 1440, 2560, 0, 0, 1, 1440, 2560},
  };
  for (const Case& c : cases) {
    WindowFit fit = fitWindow(c.w, c.h, c.areaW, c.areaH);
    EXPECT_NEAR(fit.scale, c.scale, 1e-12) << c.name;
    EXPECT_EQ(fit.w, c.fitW) << c.name;
    EXPECT_EQ(fit.h, c.fitH) << c.name;
    if (c.areaW > 0) {
      EXPECT_LE(fit.w, c.areaW) << c.name;
      EXPECT_LE(fit.h, c.areaH) << c.name;
    }
  }
}

// A window resized to another shape: a background larger than the screen, as a cover fit
// makes it, stays inside the screen's rectangle, on whole frames and on repaints of a part.
TEST(SdlContentScale, NothingIsDrawnInTheBandsBesideTheScreen) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 200, 100, 32, SDL_PIXELFORMAT_ARGB8888);
  ASSERT_TRUE(surface);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  ASSERT_TRUE(renderer);
  {
    Fonts fonts;
    SceneRenderer scene(renderer, fonts);
    auto root = std::make_shared<Group>();
    auto back = std::make_shared<Rect>(400, 300);
    back->setPosition(100, 50);
    back->setFill({0, 1, 0, 1});
    root->insert(back);
    auto spot = std::make_shared<Rect>(20, 20);
    spot->setPosition(100, 50);
    spot->setFill({1, 0, 0, 1});
    root->insert(spot);
    const SDL_Rect screen{50, 0, 100, 100};
    const Rgb black{0, 0, 0}, green{0, 255, 0};
    scene.drawChanges(*root, Matrix{}, 200, 100, true, &screen);
    EXPECT_TRUE(pixelAt(surface, 10, 50).near(black));
    EXPECT_TRUE(pixelAt(surface, 190, 50).near(black));
    EXPECT_TRUE(pixelAt(surface, 60, 50).near(green));
    // A change reaching past the screen's edge repaints only its part inside.
    spot->setPosition(45, 50);
    scene.drawChanges(*root, Matrix{}, 200, 100, false, &screen);
    EXPECT_TRUE(pixelAt(surface, 40, 50).near(black));
    EXPECT_TRUE(pixelAt(surface, 52, 50).near({255, 0, 0}));
    EXPECT_TRUE(pixelAt(surface, 100, 50).near(green));
  }
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}

// An offscreen engine laid out for 480x800 on a device screen of w x h pixels.
struct ScaledEngine : testing::SdlEngine {
  ScaledEngine(int w, int h) : SdlEngine(480, 800, "software", false, "", w, h) {
    EXPECT_TRUE(started()) << error();
  }
};

TEST(SdlContentScale, ABackgroundOverTheVisibleAreaLeavesNoBand) {
  ScaledEngine scaled(1080, 2340);
  Stage& stage = scaled.engine().stage();
  const Bounds& v = stage.visible();
  auto back = std::make_shared<Rect>(v.width(), v.height());
  back->setPosition(v.centre().x, v.centre().y);
  back->setFill({0, 0, 1, 1});
  stage.root()->insert(back);
  // The content box alone, in red, over it.
  auto box = std::make_shared<Rect>(480, 800);
  box->setPosition(240, 400);
  box->setFill({1, 0, 0, 1});
  stage.root()->insert(box);
  SurfaceRef f = scaled.frame();
  ASSERT_TRUE(f);
  ASSERT_EQ(f->w, 1080);
  ASSERT_EQ(f->h, 2340);
  const Rgb blue{0, 0, 255}, red{255, 0, 0};
  for (auto [x, y] : {std::pair{0, 0}, {1079, 0}, {0, 2339}, {1079, 2339}, {540, 269}})
    EXPECT_TRUE(pixelAt(f.get(), x, y).near(blue)) << x << "," << y;
  // The content box spans 120 units above and below: 270 pixels at 2.25.
  for (auto [x, y] : {std::pair{0, 270}, {1079, 270}, {540, 1170}, {1079, 2069}})
    EXPECT_TRUE(pixelAt(f.get(), x, y).near(red)) << x << "," << y;
  EXPECT_TRUE(pixelAt(f.get(), 540, 2071).near(blue));
}

// Of a white text's pixels on black, the share that is neither background nor text: the
// blurred edge of a text stretched from a smaller picture is several pixels wide, a text set
// at its drawn size has edges of about one pixel.
double softEdgeShare(SDL_Surface* f, const Bounds& box) {
  int soft = 0, lit = 0;
  for (int y = static_cast<int>(box.yMin); y < static_cast<int>(box.yMax); ++y)
    for (int x = static_cast<int>(box.xMin); x < static_cast<int>(box.xMax); ++x) {
      int v = pixelAt(f, x, y).g;
      if (v > 24) ++lit;
      if (v > 24 && v < 232) ++soft;
    }
  return lit ? soft / static_cast<double>(lit) : 1;
}

TEST(SdlContentScale, TextIsSetAtTheDevicePixels) {
  auto drawn = [](int w, int h) {
    ScaledEngine scaled(w, h);
    auto text = std::make_shared<Text>("Turn left, no, right", TextStyle{"", 20, true});
    text->setPosition(240, 400);
    scaled.engine().stage().root()->insert(text);
    text->setColour({1, 1, 1, 1});
    SurfaceRef f = scaled.frame();
    return f ? softEdgeShare(f.get(), Bounds::box(0, 0, w, h)) : 1.0;
  };
  double atOne = drawn(480, 800), atTwoAndAQuarter = drawn(1080, 1800);
  // The same text stretched 2.25 times would have more than twice the share of soft pixels.
  EXPECT_LT(atTwoAndAQuarter, atOne * 1.3) << atOne;
}

}  // namespace
}  // namespace kiln
