// Triangles that SDL's software renderer can rasterise without overflowing.
//
// That renderer draws a textured quad it finds upright or half turned as a copy of the picture;
// every other textured triangle it rasterises in 32-bit fixed point, where a texel coordinate
// times eight times the triangle's area in pixels must stay below 2^31. Past that its texture
// lookups land outside the picture: garbage on screen, or a crash. A picture enlarged to cover
// the screen and turned a quarter (a background after the device turned) is past it.
#pragma once

#include <SDL.h>

#include <cstddef>

#include "kiln/backend/sdl/mesh.h"

namespace kiln {

// The product of the largest texel coordinate and eight times the area allowed per triangle:
// half the renderer's limit, for its rounding.
constexpr double kMostRasterProduct = 1u << 30;

// Whether the software renderer draws this quad (corners top-left, top-right, bottom-right,
// bottom-left of the picture; triangles 0-1-2 and 0-2-3) as a copy: its corners on two x and
// two y, the first and third diagonally opposite as top-left and bottom-right either way round.
bool drawnAsCopy(const SDL_Vertex* quad);

// Whether the software renderer rasterises the triangle exactly, on a texture of w x h.
bool fitsRaster(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c, int textureW,
                int textureH);

// Appends to `out` the `vertexCount` vertices at `vertices` and the triangles of `indices`,
// which count them from `firstIndex`. Where any triangle does not fit the rasteriser, each is
// cut in halves across its longest edge until the pieces fit, and every piece gets vertices of
// its own, so that the renderer takes no two of them for a quad; with `separate`, every
// triangle gets vertices of its own even where all fit.
void appendRasterSafe(Mesh& out, const SDL_Vertex* vertices, std::size_t vertexCount,
                      const int* indices, std::size_t indexCount, int firstIndex, int textureW,
                      int textureH, bool separate = false);

}  // namespace kiln
