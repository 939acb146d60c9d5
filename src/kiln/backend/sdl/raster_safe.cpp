/*
 * Adds textured triangles to a mesh, splitting those too large for the renderer's fixed-point
 * arithmetic. The whole batch is tested first: if every triangle fits, its vertices stay shared
 * and its indices are shifted. Otherwise each triangle goes through a recursive halving that tests
 * every piece again. Nothing is kept between calls; results are appended to the caller's mesh.
 */
#include "kiln/backend/sdl/raster_safe.h"

#include <algorithm>
#include <cmath>

namespace kiln {
namespace {

// Deep enough to cut any triangle on a texture of SDL's largest size; more is a malformed mesh.
constexpr int kMostCuts = 24;

double area(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c) {
  return std::fabs((b.position.x - a.position.x) * (c.position.y - a.position.y) -
                   (b.position.y - a.position.y) * (c.position.x - a.position.x)) /
         2;
}

double largestTexel(const SDL_Vertex& v, int w, int h) {
  // Absolute values, since coordinates may be negative; the added 1 keeps the estimate on the high
  // side.
  return std::max(std::fabs(v.tex_coord.x) * w, std::fabs(v.tex_coord.y) * h) + 1;
}

// Rounds up: 0 and 255 give 128, while two equal values stay as they are, so opaque corners remain
// opaque through repeated cuts.
Uint8 halfway(Uint8 a, Uint8 b) {
  return static_cast<Uint8>((a + b + 1) / 2);
}

SDL_Vertex midpoint(const SDL_Vertex& a, const SDL_Vertex& b) {
  return {{(a.position.x + b.position.x) / 2, (a.position.y + b.position.y) / 2},
          {halfway(a.color.r, b.color.r), halfway(a.color.g, b.color.g),
           halfway(a.color.b, b.color.b), halfway(a.color.a, b.color.a)},
          {(a.tex_coord.x + b.tex_coord.x) / 2, (a.tex_coord.y + b.tex_coord.y) / 2}};
}

double lengthSquared(const SDL_Vertex& a, const SDL_Vertex& b) {
  double dx = b.position.x - a.position.x, dy = b.position.y - a.position.y;
  return dx * dx + dy * dy;
}

void appendPieces(Mesh& out, SDL_Vertex a, SDL_Vertex b, SDL_Vertex c, int w, int h, int depth) {
  if (depth >= kMostCuts || fitsRaster(a, b, c, w, h)) {
    int first = static_cast<int>(out.vertices.size());
    out.vertices.insert(out.vertices.end(), {a, b, c});
    out.indices.insert(out.indices.end(), {first, first + 1, first + 2});
    return;
  }
  // Rotate the corners so that a-b is the longest edge, keeping their winding.
  double ab = lengthSquared(a, b), bc = lengthSquared(b, c), ca = lengthSquared(c, a);
  if (bc >= ab && bc >= ca) {
    std::swap(a, b);  // b c a
    std::swap(b, c);
  } else if (ca >= ab && ca >= bc) {
    std::swap(a, c);  // c a b
    std::swap(b, c);
  }
  SDL_Vertex m = midpoint(a, b);
  appendPieces(out, a, m, c, w, h, depth + 1);
  appendPieces(out, m, b, c, w, h, depth + 1);
}

}  // namespace

bool drawnAsCopy(const SDL_Vertex* quad) {
  const SDL_FPoint &a = quad[0].position, &b = quad[1].position, &c = quad[2].position,
                   &d = quad[3].position;
  // A mirrored quad, say first corner (10, 0) and third (0, 5), passes this but fails the next
  // test: x falls while y grows.
  bool rectangle = a.y == b.y && b.x == c.x && c.y == d.y && d.x == a.x && a.x != c.x && a.y != c.y;
  // Top-left and bottom-right at the first and third corners, in either order.
  return rectangle && (a.x < c.x) == (a.y < c.y);
}

bool fitsRaster(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c, int textureW,
                int textureH) {
  double texel = std::max({largestTexel(a, textureW, textureH), largestTexel(b, textureW, textureH),
                           largestTexel(c, textureW, textureH)});
  // With a largest texel of 1025 (a 1024 x 1024 texture, coordinates up to 1), areas up to about
  // 130,900 pixels fit; 400,000 needs two halvings, to 100,000.
  return texel * 8 * area(a, b, c) < kMostRasterProduct;
}

void appendRasterSafe(Mesh& out, const SDL_Vertex* vertices, std::size_t vertexCount,
                      const int* indices, std::size_t indexCount, int firstIndex, int textureW,
                      int textureH, bool separate) {
  // `vertices` and `indices` must not point into `out`, whose storage may move as it grows.
  auto at = [&](std::size_t i) -> const SDL_Vertex& {
    return vertices[static_cast<std::size_t>(indices[i] - firstIndex)];
  };
  bool fits = !separate;
  for (std::size_t i = 0; i + 2 < indexCount && fits; i += 3)
    fits = fitsRaster(at(i), at(i + 1), at(i + 2), textureW, textureH);
  if (fits) {
    // With 100 vertices in `out` and `firstIndex` 40, index 42 becomes 102.
    int shift = static_cast<int>(out.vertices.size()) - firstIndex;
    out.vertices.insert(out.vertices.end(), vertices, vertices + vertexCount);
    for (std::size_t i = 0; i < indexCount; ++i) out.indices.push_back(indices[i] + shift);
    return;
  }
  for (std::size_t i = 0; i + 2 < indexCount; i += 3)
    appendPieces(out, at(i), at(i + 1), at(i + 2), textureW, textureH, 0);
}

}  // namespace kiln
