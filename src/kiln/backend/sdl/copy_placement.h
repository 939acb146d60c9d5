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

// The part of an upright stretched copy that lands on a frame `frameW` x `frameH` pixels: the
// source cut to the whole texels that reach the frame and the place to where they go. SDL's
// software renderer stretches a copy that reaches past its frame into a scratch picture of the
// copy's whole size first (a button grown five times as it drops in on a 1080x1920 phone made
// one of 12 MB); cut, the scratch picture is no larger than the frame and a texel. False when
// no texel reaches the frame. A copy within the frame, or drawn at its own size, is left as it
// is.
bool cutToFrame(SDL_Rect& source, SDL_FRect& place, int frameW, int frameH);
// The same cut, also for a copy drawn at its own size: only the texels lying wholly outside
// the frame go, so that what is kept still covers all of the frame the picture covers.
bool cutToWholeTexels(SDL_Rect& source, SDL_FRect& place, int frameW, int frameH);

}  // namespace kiln
