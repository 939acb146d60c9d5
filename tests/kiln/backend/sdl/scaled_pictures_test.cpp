// Pictures drawn stretched on the software renderer: the copies at their drawn size, when they
// are made and dropped, and that a repaint over a picture drawn from its copy stays small and
// gives the pixels of a whole frame.
#include "kiln/backend/sdl/scaled_pictures.h"

#include <gtest/gtest.h>

#include <cstring>

#include "kiln/backend/sdl/scene_renderer.h"
#include "kiln/display/group.h"
#include "kiln/display/image.h"
#include "kiln/display/shapes.h"
#include "sdl_fixture.h"

namespace kiln {
namespace {

using testing::SdlEngine;
using testing::SoftwareOutput;
using testing::writePng;

TEST(ScaledPictures, ACopyIsMadeOnceTheSizeHeldForFramesInARowAndDroppedWhenIdle) {
  SoftwareOutput out(8, 8);
  ASSERT_TRUE(out.renderer) << SDL_GetError();
  SDL_Texture* texture = out.texture(10, 10);
  ScaledPictures copies(out.renderer);
  const ScaledKey key{texture, {0, 0, 10, 10}, 25, 25};
  const std::uint64_t n = ScaledPictures::kStableFrames;
  std::uint64_t frame = 1;
  for (; frame < n; ++frame) EXPECT_FALSE(copies.find(key, frame)) << "frame " << frame;
  // A frame without it breaks the row: it starts again.
  ++frame;
  for (std::uint64_t i = 1; i < n; ++i, ++frame) EXPECT_FALSE(copies.find(key, frame));
  SDL_Texture* copy = copies.find(key, frame);
  ASSERT_TRUE(copy);
  int w = 0, h = 0;
  SDL_QueryTexture(copy, nullptr, nullptr, &w, &h);
  EXPECT_EQ(w, 25);
  EXPECT_EQ(h, 25);
  EXPECT_EQ(copies.pixels(), 25 * 25);
  EXPECT_EQ(copies.find(key, frame + 1), copy) << "kept";
  frame += 1;
  copies.dropIdle(frame + ScaledPictures::kIdleFrames);
  EXPECT_EQ(copies.count(), 1u) << "idle for the limit itself: kept";
  copies.dropIdle(frame + ScaledPictures::kIdleFrames + 1);
  EXPECT_EQ(copies.count(), 0u);
  EXPECT_EQ(copies.pixels(), 0);
  SDL_DestroyTexture(texture);
}

TEST(ScaledPictures,
     NoCopyIsMadePastThePixelBudgetButOneNotDrawnGivesWayAndAGoneTextureLeavesNone) {
  SoftwareOutput out(8, 8);
  ASSERT_TRUE(out.renderer) << SDL_GetError();
  SDL_Texture* texture = out.texture(4, 4);
  ScaledPictures copies(out.renderer);
  // Exactly the budget, then one pixel more.
  const ScaledKey all{
      texture, {0, 0, 4, 4}, 2048, static_cast<int>(ScaledPictures::kMostPixels / 2048)};
  const ScaledKey more{texture, {0, 0, 4, 4}, 1, 1};
  for (std::uint64_t f = 1; f <= ScaledPictures::kStableFrames; ++f) {
    copies.find(all, f);
    copies.find(more, f);
  }
  EXPECT_TRUE(copies.find(all, ScaledPictures::kStableFrames + 1));
  EXPECT_FALSE(copies.find(more, ScaledPictures::kStableFrames + 1));
  EXPECT_EQ(copies.pixels(), ScaledPictures::kMostPixels);
  // Drawn in the frame before, a copy keeps its room; left out of two frames, it gives way.
  const std::uint64_t next = ScaledPictures::kStableFrames + 2;
  EXPECT_FALSE(copies.find(more, next));
  EXPECT_TRUE(copies.find(more, next + 1));
  EXPECT_EQ(copies.pixels(), 1);
  copies.forget(texture);
  EXPECT_EQ(copies.count(), 0u);
  EXPECT_EQ(copies.pixels(), 0);
  SDL_DestroyTexture(texture);
}

TEST(ScaledPictures, ACopyThatCannotBeMadeLeavesThePictureStretched) {
  SoftwareOutput out(8, 8), other(8, 8);
  ASSERT_TRUE(out.renderer && other.renderer) << SDL_GetError();
  SDL_Texture* foreign = other.texture(4, 4);  // no renderer draws another's texture
  ScaledPictures copies(out.renderer);
  const ScaledKey key{foreign, {0, 0, 4, 4}, 9, 9};
  for (std::uint64_t f = 1; f <= ScaledPictures::kStableFrames + 2; ++f)
    EXPECT_FALSE(copies.find(key, f)) << "frame " << f;
  EXPECT_EQ(copies.count(), 1u) << "remembered as failed";
  EXPECT_EQ(copies.pixels(), 0);
  SDL_DestroyTexture(foreign);
}

// A picture of soft-edged stripes shown 2.5 times its size, with a small square blinking over
// it: once the picture is drawn from its copy, the blinking repaints only around the square,
// and every frame's pixels are those of the same frame drawn whole.
TEST(ScaledPictures, ARepaintOverACopiedPictureStaysSmallAndMatchesTheWholeFrame) {
  SdlEngine sdl(40, 40);
  ASSERT_TRUE(sdl.started()) << sdl.error();
  writePng(sdl.folder(), "stripes.png", 30, 30, [](int x, int y) {
    auto a = static_cast<Uint32>(x == 0 || y == 29 ? 128 : 255);
    return (x % 3 == 0 ? 0xFF000000u : 0x00FF0000u) | static_cast<Uint32>(y * 8) << 8 | a;
  });
  auto root = std::make_shared<Group>();
  auto image = std::make_shared<Image>(loadPicture("stripes.png"));
  image->setPosition(60, 60);
  image->setScale(2.5, 2.5);
  auto square = std::make_shared<Rect>(6, 6);
  square->setPosition(50, 50);
  square->setFill({1, 1, 1, 0.5});
  root->insert(image);
  root->insert(square);

  SoftwareOutput out(120, 120);
  ASSERT_TRUE(out.renderer) << SDL_GetError();
  Fonts fonts;
  SceneRenderer scene(out.renderer, fonts);
  scene.setWholeStretchedPictures(true);
  scene.setSoftwareRasteriser(true);
  const int frames = static_cast<int>(ScaledPictures::kStableFrames) + 3;
  bool sawBoth[2] = {false, false};
  for (int f = 1; f <= frames; ++f) {
    square->setVisible(f % 2 == 0);
    // A copy made in a frame before this one is drawn in both; the frame that first draws it
    // repaints the picture, and while there is none a repaint over it takes it in whole.
    bool copied = scene.scaledPictures().pixels() > 0;
    auto rects = scene.drawChanges(*root, Matrix{}, 120, 120, f == 1);
    long area = 0;
    for (const SDL_Rect& r : rects) area += static_cast<long>(r.w) * r.h;
    auto repainted = out.pixels();
    scene.drawChanges(*root, Matrix{}, 120, 120, true);
    EXPECT_TRUE(repainted == out.pixels()) << "frame " << f << " differs from the whole frame";
    if (f == 1) continue;
    sawBoth[copied] = true;
    if (copied) {
      EXPECT_LE(area, 10L * 10) << "frame " << f;
    } else {
      EXPECT_GE(area, 75L * 75) << "frame " << f;
    }
  }
  EXPECT_TRUE(sawBoth[0] && sawBoth[1]);
  EXPECT_EQ(scene.scaledPictures().count(), 1u);
}

}  // namespace
}  // namespace kiln
