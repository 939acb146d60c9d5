// What a frame repaints on SDL's software renderer: the damaged rectangles piecemeal, for as
// long as that costs less than the whole frame, however much of the output they cover.
#include <gtest/gtest.h>

#include "kiln/backend/sdl/scene_renderer.h"
#include "kiln/display/group.h"
#include "kiln/display/shapes.h"
#include "sdl_fixture.h"

namespace kiln {
namespace {

using testing::SoftwareOutput;

TEST(Repaint, ThreeQuartersOfTheOutputChangedAreRepaintedAloneInSoftwareAndGiveTheWholeFrame) {
  auto root = std::make_shared<Group>();
  auto ground = std::make_shared<Rect>(400, 400);
  ground->setPosition(200, 200);
  ground->setFill({0.2, 0.6, 0.2, 1});
  auto veil = std::make_shared<Rect>(380, 290, 10);  // rounded and seen through: triangles
  veil->setPosition(200, 155);
  veil->setFill({0, 0, 1, 0.5});
  root->insert(ground);
  root->insert(veil);
  // Drawn for SDL's software renderer, piecemeal; drawn as for another renderer, where a pass
  // over the list is what costs, whole past half the output.
  for (bool software : {true, false}) {
    SoftwareOutput out(400, 400);
    ASSERT_TRUE(out.renderer) << SDL_GetError();
    Fonts fonts;
    SceneRenderer scene(out.renderer, fonts);
    scene.setSoftwareRasteriser(software);
    scene.setWholeStretchedPictures(software);
    veil->setFill({0, 0, 1, 0.5});
    scene.drawChanges(*root, Matrix{}, 400, 400, true);
    veil->setFill({1, 0, 0, 0.5});
    auto rects = scene.drawChanges(*root, Matrix{}, 400, 400, false);
    ASSERT_EQ(rects.size(), 1u);
    const SDL_Rect& r = rects[0];
    EXPECT_GT(static_cast<long>(r.w) * r.h * 2, 400L * 400) << "more than half the output";
    EXPECT_EQ(r.h < 400, software) << (software ? "the veil's rectangle" : "the whole output");
    auto repainted = out.pixels();
    scene.drawChanges(*root, Matrix{}, 400, 400, true);
    EXPECT_TRUE(repainted == out.pixels()) << "differs from the whole frame";
  }
}

}  // namespace
}  // namespace kiln
