// Which quads of a picture the software renderer is handed as a copy, a turned copy or
// triangles, and where a copy is placed.
#include "kiln/backend/sdl/copy_placement.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "kiln/backend/sdl/mesh.h"

namespace kiln {
namespace {

// The quad of a 50 x 26 picture at the origin, through `m`.
std::array<SDL_Vertex, 4> quadOf(const Matrix& m) {
  Mesh mesh;
  addTexturedQuad(mesh, m, Bounds::box(0, 0, 50, 26), {{0, 0, 50, 26}, {50, 26}},
                  {255, 255, 255, 255});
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

TEST(CopyPlacement, ACopyCoversThePictureBeforeItIsTurned) {
  // Upright, the place is the quad's own box, its size the float difference the renderer
  // itself would take.
  auto upright = quadOf(Matrix::translate(10.5, 4));
  CopyPlacement p = placeCopy(upright.data());
  EXPECT_FLOAT_EQ(p.place.x, 10.5f);
  EXPECT_FLOAT_EQ(p.place.y, 4);
  EXPECT_FLOAT_EQ(p.place.w, 50);
  EXPECT_FLOAT_EQ(p.place.h, 26);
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

}  // namespace
}  // namespace kiln
