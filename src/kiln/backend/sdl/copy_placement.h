// How SDL's software renderer draws a picture's quad most cheaply. Its triangle rasteriser
// works texel by texel through barycentric coordinates; a copy is a blit. An upright picture
// is a plain copy, a turned or mirrored one a copy turned about its middle; only a quad that
// is no rectangle on the output (sheared) goes as triangles, and a very large turned one,
// which the turned copy would turn whole on every call however little of it is repainted.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace kiln {

enum class DrawWay : std::uint8_t {
  Triangles,   // SDL_RenderGeometry
  Copy,        // SDL_RenderCopyF: upright, neither turned nor mirrored
  CopyTurned,  // SDL_RenderCopyExF: turned about the middle of `place`, mirrored first
};

struct CopyPlacement {
  DrawWay way = DrawWay::Triangles;
  SDL_FRect place{};  // output pixels, before turning
  double angle = 0;   // degrees clockwise
  SDL_RendererFlip flip = SDL_FLIP_NONE;
};

// A turned copy larger than this many output pixels goes as triangles instead (see above).
constexpr double kMostTurnedCopyPixels = 512.0 * 512.0;

// For the corners of a picture's quad: its top-left, top-right, bottom-right and bottom-left
// in output pixels.
CopyPlacement placeCopy(const SDL_Vertex* quad);

}  // namespace kiln
