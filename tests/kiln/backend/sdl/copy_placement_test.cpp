// Which quads of a picture the software renderer is handed as a copy, a turned copy or
// triangles, and where a copy is placed.
#include "kiln/backend/sdl/copy_placement.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "kiln/backend/sdl/mesh.h"

namespace kiln {
namespace {

// The quad of a `w` x `h` picture at the origin, through `m`.
std::array<SDL_Vertex, 4> quadOf(const Matrix& m, int w = 50, int h = 26) {
  Mesh mesh;
  addTexturedQuad(mesh, m, Bounds::box(0, 0, w, h), {{0, 0, w, h}, {w, h}}, {255, 255, 255, 255});
  return {mesh.vertices[0], mesh.vertices[1], mesh.vertices[2], mesh.vertices[3]};
}

// Turned about the picture's middle, then moved so that the middle lands at (35, 17).
Matrix turnedAboutMiddle(double degrees, double sx = 1, double sy = 1) {
  return Matrix::translate(35, 17) * Matrix::rotate(degrees) * Matrix::scale(sx, sy) *
         Matrix::translate(-25, -13);
}

TEST(CopyPlacement, EachQuadGoesTheCheapestWayThatDrawsIt) {
  const auto H = SDL_FLIP_HORIZONTAL, V = SDL_FLIP_VERTICAL, none = SDL_FLIP_NONE;
  struct Case {
    const char* what;
    Matrix m;
    DrawWay way;
    double angle = 0;
    SDL_RendererFlip flip = SDL_FLIP_NONE;
  } cases[] = {
      {"upright", Matrix::translate(10.5, 4), DrawWay::Copy},
      {"upright, enlarged", Matrix::translate(10.5, 4) * Matrix::scale(2, 3), DrawWay::Copy},
      {"mirrored", turnedAboutMiddle(0, -1, 1), DrawWay::CopyTurned, 0, H},
      {"upside down", turnedAboutMiddle(180), DrawWay::CopyTurned, 0,
       static_cast<SDL_RendererFlip>(H | V)},
      {"a quarter turned", turnedAboutMiddle(90), DrawWay::CopyTurned, 90, none},
      {"three quarters turned", turnedAboutMiddle(270), DrawWay::CopyTurned, 270, none},
      {"turned", turnedAboutMiddle(30), DrawWay::CopyTurned, 30, none},
      {"turned back", turnedAboutMiddle(-30), DrawWay::CopyTurned, 330, none},
      {"turned and mirrored", turnedAboutMiddle(30, -1, 1), DrawWay::CopyTurned, 30, H},
      {"turned, stretched across", turnedAboutMiddle(30, 2, 1), DrawWay::CopyTurned, 30, none},
      {"sheared: stretched across after turning", Matrix::scale(2, 1) * turnedAboutMiddle(30),
       DrawWay::Triangles},
      {"less than a pixel high", Matrix::scale(1, 0.02), DrawWay::Triangles},
      {"turned and larger than a turned copy may be", turnedAboutMiddle(30, 20, 20),
       DrawWay::Triangles},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto quad = quadOf(c.m);
    CopyPlacement p = placeCopy(quad.data());
    EXPECT_EQ(p.way, c.way);
    if (p.way != c.way || c.way == DrawWay::Triangles) continue;
    // Whole quarters exactly, which the renderer turns without interpolating; others within
    // the float rounding of the corners.
    if (std::fmod(c.angle, 90) == 0)
      EXPECT_EQ(p.angle, c.angle);
    else
      EXPECT_NEAR(p.angle, c.angle, 1e-4);
    EXPECT_EQ(p.flip, c.flip);
  }
}

TEST(CopyPlacement, AnUprightCopyStandsAtTheWholePixelsNearestItsQuad) {
  // The renderer cuts a copy's place and size to whole pixels: the place is given whole, its
  // size the nearest whole one, its middle nearest the quad's.
  struct Case {
    const char* what;
    Matrix m;
    int w, h;  // the picture's
    SDL_FRect place;
  } cases[] = {
      {"at whole pixels", Matrix::translate(10, 4), 50, 26, {10, 4, 50, 26}},
      {"half a pixel along: the half goes down",
       Matrix::translate(10.5, 4),
       50,
       26,
       {10, 4, 50, 26}},
      {"most of a pixel along", Matrix::translate(10.7, 4.6), 50, 26, {11, 5, 50, 26}},
      {"above and left of the output", Matrix::translate(-0.7, -3.2), 50, 26, {-1, -3, 50, 26}},
      // A 150 x 64 button at 0.9, its bottom on a whole pixel: 57.6 high from 737.4.
      {"shrunk to a fraction of a pixel",
       Matrix::translate(10, 737.4) * Matrix::scale(0.9, 0.9),
       150,
       64,
       {10, 737, 135, 58}},
      {"mirrored", Matrix::translate(60.6, 4) * Matrix::scale(-1, 1), 50, 26, {11, 4, 50, 26}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto quad = quadOf(c.m, c.w, c.h);
    CopyPlacement p = placeCopy(quad.data());
    EXPECT_FLOAT_EQ(p.place.x, c.place.x);
    EXPECT_FLOAT_EQ(p.place.y, c.place.y);
    EXPECT_FLOAT_EQ(p.place.w, c.place.w);
    EXPECT_FLOAT_EQ(p.place.h, c.place.h);
  }
  // Moving, a stretched picture keeps its size: one copy at that size serves every frame.
  for (double y = 0; y <= 1; y += 0.05) {
    SCOPED_TRACE(y);
    auto quad = quadOf(Matrix::translate(3, 700 + y) * Matrix::scale(0.9, 0.9), 150, 64);
    EXPECT_FLOAT_EQ(placeCopy(quad.data()).place.h, 58);
  }
}

TEST(CopyPlacement, ATurnedCopyCoversThePictureBeforeItIsTurned) {
  CopyPlacement p;
  // Turned, it is the picture's box at its drawn size around the same middle.
  for (double degrees : {30.0, 90.0, 180.0, 200.0}) {
    SCOPED_TRACE(degrees);
    auto turned = quadOf(turnedAboutMiddle(degrees, 2, 1));
    p = placeCopy(turned.data());
    EXPECT_NEAR(p.place.x, 35 - 50, 1e-4);
    EXPECT_NEAR(p.place.y, 17 - 13, 1e-4);
    EXPECT_NEAR(p.place.w, 100, 1e-4);
    EXPECT_NEAR(p.place.h, 26, 1e-4);
  }
}

// A stretched copy past the frame is cut to the whole texels that reach it; within the frame,
// or drawn at its own size, it is left alone; wholly off the frame, nothing is drawn.
TEST(CopyPlacement, AStretchedCopyPastTheFrameIsCutToTheTexelsThatReachIt) {
  struct Case {
    const char* what;
    SDL_Rect source;
    SDL_FRect place;
    bool drawn;
    SDL_Rect cutSource;
    SDL_FRect cutPlace;
  } cases[] = {
      {"within", {0, 0, 10, 10}, {5, 5, 50, 50}, true, {0, 0, 10, 10}, {5, 5, 50, 50}},
      {"its own size past the edge",
       {0, 0, 10, 10},
       {-5, -5, 10, 10},
       true,
       {0, 0, 10, 10},
       {-5, -5, 10, 10}},
      // Five times: 1000 pixels from -400, the frame's 100 from texel 80 to texel 100.
      {"past both sides",
       {0, 0, 200, 10},
       {-400, 0, 1000, 50},
       true,
       {80, 0, 20, 10},
       {0, 0, 100, 50}},
      // A texel that the frame's edge cuts through is kept whole.
      {"a texel across the edge",
       {4, 0, 10, 10},
       {-7, 0, 50, 50},
       true,
       {5, 0, 9, 10},
       {-2, 0, 45, 50}},
      {"below the frame", {0, 0, 10, 10}, {0, 80, 20, 40}, true, {0, 0, 10, 5}, {0, 80, 20, 20}},
      {"wholly off", {0, 0, 10, 10}, {100, 0, 20, 20}, false, {}, {}},
      {"touching the edge from outside", {0, 0, 10, 10}, {-20, 0, 20, 20}, false, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SDL_Rect source = c.source;
    SDL_FRect place = c.place;
    ASSERT_EQ(cutToFrame(source, place, 100, 100), c.drawn);
    if (!c.drawn) continue;
    EXPECT_EQ(source.x, c.cutSource.x);
    EXPECT_EQ(source.y, c.cutSource.y);
    EXPECT_EQ(source.w, c.cutSource.w);
    EXPECT_EQ(source.h, c.cutSource.h);
    EXPECT_FLOAT_EQ(place.x, c.cutPlace.x);
    EXPECT_FLOAT_EQ(place.y, c.cutPlace.y);
    EXPECT_FLOAT_EQ(place.w, c.cutPlace.w);
    EXPECT_FLOAT_EQ(place.h, c.cutPlace.h);
  }
}

}  // namespace
}  // namespace kiln
