// Each way a picture reaches SDL's software renderer (a copy, a turned copy, triangles): which
// call a picture takes, and that it draws what the same picture drawn as triangles draws.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kiln/backend/sdl/scene_renderer.h"
#include "kiln/display/group.h"
#include "kiln/display/image.h"
#include "kiln/display/shapes.h"
#include "kiln/sheet/sheet.h"
#include "sdl_fixture.h"

namespace kiln {
namespace {

using testing::pixelAt;
using testing::Rgb;
using testing::SdlEngine;
using testing::SoftwareOutput;
using testing::writePng;

// Records the call each textured thing took.
class CallSink : public GeometrySink {
 public:
  void clear() override {}
  void submit(SDL_Texture* texture, const Mesh&) override {
    if (texture) calls.push_back("triangles");
  }
  void copy(SDL_Texture*, const SDL_Rect&, const SDL_FRect&, SDL_Color) override {
    calls.push_back("copy");
  }
  void copyTurned(SDL_Texture*, const SDL_Rect&, const SDL_FRect&, double, SDL_RendererFlip,
                  SDL_Color) override {
    calls.push_back("turned copy");
  }
  void fill(const SDL_FRect&, SDL_Color) override { calls.push_back("fill"); }
  std::vector<std::string> calls;
};

// The largest difference of a colour channel between two ARGB pixels.
int difference(Uint32 a, Uint32 b) {
  int most = 0;
  for (int shift = 0; shift < 32; shift += 8)
    most = std::max(most, std::abs(static_cast<int>((a >> shift) & 255) -
                                   static_cast<int>((b >> shift) & 255)));
  return most;
}

TEST(DrawWays, EachPictureTakesItsCallAndDrawsWhatItsTrianglesDraw) {
  SdlEngine sdl(40, 40);
  ASSERT_TRUE(sdl.started()) << sdl.error();
  // A smooth picture, so that a copy placed a pixel aside from the triangles differs by
  // little inside; only its edges may differ more.
  writePng(sdl.folder(), "smooth.png", 24, 16, [](int x, int y) {
    return static_cast<Uint32>(x * 10) << 24 | static_cast<Uint32>(y * 15) << 16 | 0x8000u | 0xFFu;
  });
  struct Case {
    const char* what;
    double xScale, yScale, rotation;
    double groupXScale;  // a group around it stretched across: sheared when turned
    const char* call;
  } cases[] = {
      {"upright", 1, 1, 0, 1, "copy"},
      {"upright, enlarged", 1.5, 1.5, 0, 1, "copy"},
      {"mirrored", -1, 1, 0, 1, "turned copy"},
      {"upside down", 1, 1, 180, 1, "turned copy"},
      {"a quarter turned", 2, 2, 90, 1, "turned copy"},
      {"turned", 2, 2, 30, 1, "turned copy"},
      {"turned and mirrored", -2, 2, 30, 1, "turned copy"},
      {"sheared", 2, 2, 30, 1.5, "triangles"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto root = std::make_shared<Group>();
    auto group = std::make_shared<Group>();
    group->setScale(c.groupXScale, 1);
    auto image = std::make_shared<Image>(loadPicture("smooth.png"));
    image->setPosition(60 / c.groupXScale, 50);
    image->setScale(c.xScale, c.yScale);
    image->setRotation(c.rotation);
    group->insert(image);
    root->insert(group);

    Fonts fonts;
    SoftwareOutput out(120, 100);
    ASSERT_TRUE(out.renderer) << SDL_GetError();
    SceneRenderer copies(out.renderer, fonts), triangles(out.renderer, fonts);
    copies.setSoftwareRasteriser(true);
    CallSink sink;
    copies.setSink(&sink);
    copies.draw(*root, Matrix{});
    EXPECT_EQ(sink.calls, std::vector<std::string>{c.call});

    copies.setSink(nullptr);
    copies.draw(*root, Matrix{});
    auto copied = out.pixels();
    triangles.draw(*root, Matrix{});
    auto rasterised = out.pixels();
    // Inside, the two agree within a step of the picture's gradient; at the edges a copy
    // may stand a pixel aside: at most a pixel ring around the drawn box differs more.
    Bounds box = image->contentBounds();
    const double ring = 2 * (box.width() + box.height()) + 8;
    int far = 0, covered = 0;
    for (std::size_t p = 0; p < copied.size(); ++p) {
      if (rasterised[p] != 0xFF000000u) ++covered;
      if (difference(copied[p], rasterised[p]) > 40) ++far;
    }
    EXPECT_GT(covered, 24 * 16 / 2);
    EXPECT_LE(far, ring);
  }
}

// An opaque upright box of plain colour is filled; one seen through, or rounded, stays
// triangles the renderer blends.
TEST(DrawWays, AnOpaqueBoxIsFilledAndOneSeenThroughIsBlended) {
  SdlEngine sdl(40, 40);
  ASSERT_TRUE(sdl.started()) << sdl.error();
  struct Case {
    const char* what;
    double alpha, radius;
    bool filled;
  } cases[] = {{"opaque", 1, 0, true}, {"seen through", 0.5, 0, false}, {"rounded", 1, 4, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto root = std::make_shared<Group>();
    auto under = std::make_shared<Rect>(60, 60);
    under->setPosition(30, 30);
    under->setFill({1, 0, 0, 0.5});
    auto box = std::make_shared<Rect>(20, 20, c.radius);
    box->setPosition(30, 30);
    box->setFill({0, 0, 1, c.alpha});
    root->insert(under);
    root->insert(box);
    Fonts fonts;
    SoftwareOutput out(60, 60);
    ASSERT_TRUE(out.renderer) << SDL_GetError();
    SceneRenderer scene(out.renderer, fonts);
    scene.setSoftwareRasteriser(true);
    CallSink sink;
    scene.setSink(&sink);
    scene.draw(*root, Matrix{});
    EXPECT_EQ(sink.calls.size(), c.filled ? 1u : 0u);
    scene.setSink(nullptr);
    scene.draw(*root, Matrix{});
    SDL_Surface* shown = out.surface;
    SDL_RenderFlush(out.renderer);
    Rgb middle = pixelAt(shown, 30, 30);
    EXPECT_TRUE(middle.near(c.alpha == 1 ? Rgb{0, 0, 255} : Rgb{64, 0, 128}))
        << middle.r << " " << middle.g << " " << middle.b;
    EXPECT_TRUE(pixelAt(shown, 5, 5).near({128, 0, 0}));
  }
}

// A frame stored a quarter turned in its sheet is shown upright, not mirrored: drawn as a
// copy it would be, so it goes as triangles, which the renderer must not take for a copy.
TEST(DrawWays, AFrameStoredTurnedInItsSheetIsShownUpright) {
  SdlEngine sdl(100, 100);
  ASSERT_TRUE(sdl.started()) << sdl.error();
  // The frame is 20 wide, red on its left half and green on its right; turned clockwise in
  // the sheet it lies 10 wide and 20 high, red above.
  writePng(sdl.folder(), "turned.png", 10, 20,
           [](int, int y) { return y < 10 ? 0xFF0000FFu : 0x00FF00FFu; });
  FrameRecord frame = untrimmedFrame("frame", {0, 0, 20, 10});
  frame.textureRotated = true;
  std::string error;
  auto sheet = SpriteSheet::fromFrameList(loadPicture("turned.png"), {{frame}}, &error);
  ASSERT_TRUE(sheet) << error;
  auto sprite = std::make_shared<Sprite>(sheet, 1);
  sprite->setPosition(50, 50);
  sprite->setScale(2, 2);  // spans 30..70 across, 40..60 down
  sdl.engine().stage().root()->insert(sprite);
  auto shown = sdl.frame();
  ASSERT_TRUE(shown);
  const Rgb kRed{255, 0, 0}, kGreen{0, 255, 0};
  EXPECT_TRUE(pixelAt(shown.get(), 35, 45).near(kRed));
  EXPECT_TRUE(pixelAt(shown.get(), 35, 55).near(kRed));
  EXPECT_TRUE(pixelAt(shown.get(), 65, 45).near(kGreen));
  EXPECT_TRUE(pixelAt(shown.get(), 65, 55).near(kGreen));
}

// A picture without alpha that covers the whole frame is copied, and nothing is cleared under
// it: what is drawn over it still blends, from the very first frame.
TEST(DrawWays, OverAnOpaqueBackgroundCopiedFirstColoursStillBlend) {
  SdlEngine sdl(100, 100);
  ASSERT_TRUE(sdl.started()) << sdl.error();
  SDL_Surface* red = SDL_CreateRGBSurfaceWithFormat(0, 100, 100, 24, SDL_PIXELFORMAT_RGB24);
  ASSERT_TRUE(red);
  SDL_FillRect(red, nullptr, SDL_MapRGB(red->format, 200, 0, 0));
  ASSERT_EQ(IMG_SavePNG(red, (sdl.folder() / "red.png").string().c_str()), 0);
  SDL_FreeSurface(red);
  auto background = std::make_shared<Image>(loadPicture("red.png"));
  background->setPosition(50, 50);
  auto veil = std::make_shared<Rect>(40, 40, 6);  // rounded: triangles, not a filled box
  veil->setPosition(50, 50);
  veil->setFill({0, 0, 1, 0.5});
  sdl.engine().stage().root()->insert(background);
  sdl.engine().stage().root()->insert(veil);
  auto shown = sdl.frame();
  ASSERT_TRUE(shown);
  EXPECT_TRUE(pixelAt(shown.get(), 50, 50).near({100, 0, 128})) << "blended";
  EXPECT_TRUE(pixelAt(shown.get(), 10, 10).near({200, 0, 0}));
}

}  // namespace
}  // namespace kiln
