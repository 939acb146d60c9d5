// Shots read back as pixels, and how far two pixels lie apart.
#pragma once

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace e2e {

// Holds a decoded shot as w * h pixels, row after row without padding, so that pixel (x, y) is at
// y * w + x. loadPicture fills it from an image file, channelDifference compares two of its
// pixels, and saveDifference draws where two pictures part.
struct Picture {
  int w = 0, h = 0;
  std::vector<Uint32> pixels;  // ARGB
};

// On false, *out is left as it was.
inline bool loadPicture(const std::filesystem::path& file, Picture* out) {
  SDL_Surface* raw = IMG_Load(file.c_str());
  if (!raw) return false;
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(raw);
  if (!s) return false;
  out->w = s->w;
  out->h = s->h;
  out->pixels.resize(static_cast<std::size_t>(s->w) * s->h);
  for (int y = 0; y < s->h; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
    // Copied row by row because a surface's pitch may exceed w * 4 bytes.
    std::copy(row, row + s->w, out->pixels.begin() + static_cast<std::ptrdiff_t>(y) * s->w);
  }
  SDL_FreeSurface(s);
  return true;
}

// The largest gap in one channel, alpha included, not the sum: 0xFF102030 against 0xFF182233 gives
// 8.
inline int channelDifference(Uint32 a, Uint32 b) {
  int most = 0;
  for (int shift : {0, 8, 16, 24})
    most = std::max(most, std::abs(static_cast<int>((a >> shift) & 255) -
                                   static_cast<int>((b >> shift) & 255)));
  return most;
}

// Where two pictures differ by more than `tolerance`: white on black, for looking at.
inline void saveDifference(const Picture& a, const Picture& b, int tolerance,
                           const std::filesystem::path& file) {
  // b is read at a's indexes, so callers check first that both have the same size.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, a.w, a.h, 32, SDL_PIXELFORMAT_ARGB8888);
  for (int y = 0; y < a.h; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < a.w; ++x) {
      std::size_t i = static_cast<std::size_t>(y) * a.w + x;
      row[x] = channelDifference(a.pixels[i], b.pixels[i]) > tolerance ? 0xFFFFFFFF : 0xFF000000;
    }
  }
  IMG_SavePNG(s, file.c_str());
  SDL_FreeSurface(s);
}

}  // namespace e2e
