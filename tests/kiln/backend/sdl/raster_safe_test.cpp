// Triangles for the software renderer's rasteriser: which quads it copies, where a triangle
// stops fitting its fixed point, and that cutting keeps the surface and leaves no quads.
#include "kiln/backend/sdl/raster_safe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace kiln {
namespace {

SDL_Vertex at(float x, float y, float u, float v) {
  return {{x, y}, {255, 255, 255, 255}, {u, v}};
}

double areaOf(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c) {
  return std::fabs((b.position.x - a.position.x) * (c.position.y - a.position.y) -
                   (b.position.y - a.position.y) * (c.position.x - a.position.x)) /
         2;
}

TEST(RasterSafe, OnlyAQuadWithItsFirstAndThirdCornersTopLeftAndBottomRightIsCopied) {
  struct Case {
    const char* name;
    float x[4], y[4];  // the picture's top-left, top-right, bottom-right, bottom-left on screen
    bool copied;
  } cases[] = {
      {"upright", {0, 10, 10, 0}, {0, 0, 20, 20}, true},
      {"half turned", {10, 0, 0, 10}, {20, 20, 0, 0}, true},
      {"a quarter anticlockwise", {0, 0, 20, 20}, {10, 0, 0, 10}, false},
      {"a quarter clockwise", {20, 20, 0, 0}, {0, 10, 10, 0}, false},
      {"mirrored", {10, 0, 0, 10}, {0, 0, 20, 20}, false},
      {"leaning", {0, 10, 11, 0}, {0, 0, 20, 20}, false},
      {"flat", {0, 10, 10, 0}, {5, 5, 5, 5}, false},
  };
  for (const Case& c : cases) {
    SDL_Vertex quad[4];
    for (int i = 0; i < 4; ++i) quad[i] = at(c.x[i], c.y[i], 0, 0);
    EXPECT_EQ(drawnAsCopy(quad), c.copied) << c.name;
  }
}

TEST(RasterSafe, ATriangleFitsUpToTheProductOfItsLargestTexelAndItsArea) {
  // On a texture of 1024 x 1024, a corner at texel 1023 (plus one for the rounding): the
  // largest right triangle of side s that fits has 1024 x 8 x s^2 / 2 below 2^30.
  const double side = std::sqrt(2.0 * kMostRasterProduct / (8 * 1024));
  auto triangle = [](double s, SDL_Vertex* t) {
    auto f = static_cast<float>(s);
    t[0] = at(0, 0, 0, 0), t[1] = at(f, 0, 1023.0f / 1024, 0), t[2] = at(0, f, 0, 0.5f);
  };
  SDL_Vertex t[3];
  triangle(side - 0.5, t);
  EXPECT_TRUE(fitsRaster(t[0], t[1], t[2], 1024, 1024));
  triangle(side + 0.5, t);
  EXPECT_FALSE(fitsRaster(t[0], t[1], t[2], 1024, 1024));
  EXPECT_TRUE(fitsRaster(t[0], t[1], t[2], 16, 16)) << "a small texture takes a larger area";
}

TEST(RasterSafe, TrianglesThatFitAreKeptAndOnesThatDoNotAreCutIntoPiecesOfTheirOwn) {
  // A quad turned a quarter, as the list holds it: its vertices counted from 7.
  const SDL_Vertex big[4] = {at(0, 1333, 0, 0), at(0, 0, 1, 0), at(800, 0, 1, 1),
                             at(800, 1333, 0, 1)};
  const int indices[6] = {7, 8, 9, 7, 9, 10};
  Mesh kept;
  kept.vertices.push_back(at(0, 0, 0, 0));  // what the mesh held before
  kept.indices.push_back(0);
  const SDL_Vertex small[4] = {at(0, 10, 0, 0), at(0, 0, 1, 0), at(10, 0, 1, 1), at(10, 10, 0, 1)};
  appendRasterSafe(kept, small, 4, indices, 6, 7, 480, 800);
  EXPECT_EQ(kept.vertices.size(), 5u);
  EXPECT_EQ(kept.indices, (std::vector<int>{0, 1, 2, 3, 1, 3, 4}));

  Mesh cut;
  appendRasterSafe(cut, big, 4, indices, 6, 7, 480, 800);
  ASSERT_GT(cut.indices.size(), 6u);
  ASSERT_EQ(cut.indices.size() % 3, 0u);
  double area = 0;
  std::set<int> used;
  for (std::size_t i = 0; i < cut.indices.size(); i += 3) {
    const SDL_Vertex &a = cut.vertices[static_cast<std::size_t>(cut.indices[i])],
                     &b = cut.vertices[static_cast<std::size_t>(cut.indices[i + 1])],
                     &c = cut.vertices[static_cast<std::size_t>(cut.indices[i + 2])];
    EXPECT_TRUE(fitsRaster(a, b, c, 480, 800));
    area += areaOf(a, b, c);
    for (std::size_t k = i; k < i + 3; ++k)
      EXPECT_TRUE(used.insert(cut.indices[k]).second) << "a vertex shared by two pieces";
    // Each piece samples the picture as the whole did: texture coordinates follow position.
    for (const SDL_Vertex* v : {&a, &b, &c}) {
      EXPECT_NEAR(v->tex_coord.x, 1 - v->position.y / 1333, 1e-5);
      EXPECT_NEAR(v->tex_coord.y, v->position.x / 800, 1e-5);
    }
  }
  EXPECT_NEAR(area, 800.0 * 1333, 1e-3);
}

}  // namespace
}  // namespace kiln
