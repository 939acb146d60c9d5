// Asks the GL driver what it is, so that a renderer can be chosen for the machine: where GL is
// itself a software rasteriser, SDL's software renderer draws the same frames for a fraction of
// the cost.
#pragma once

#include <SDL.h>

#include <optional>
#include <string>

namespace kiln {

// The GL driver's renderer string for a window made with SDL_WINDOW_OPENGL; nothing, with
// `error`, when no GL context can be made on it.
std::optional<std::string> glRendererName(SDL_Window* window, std::string* error);

// True for the renderer strings of GL drivers that rasterise on the CPU (llvmpipe, softpipe,
// swrast), in any case.
bool isSoftwareRasteriser(const std::string& rendererName);

}  // namespace kiln
