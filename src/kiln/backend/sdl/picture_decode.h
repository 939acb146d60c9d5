// Decoding a picture file straight into a texture of the renderer, a few rows at a time: no
// whole decoded copy of the picture lies beside its texture while it is made (SDL_image's
// surface and the texture made from it would be twice the picture at once). The texture is
// in the format SDL's software renderer blends fastest (ARGB8888, or RGB888 for a picture
// without alpha), so that it is drawn as it is, with no copy of it in another format.
//
// A JPEG drawn smaller than its pixels (a 3x copy on a screen of 2.25 pixels per content unit)
// is decoded at the smallest of libjpeg's sizes, n/8 of its own, not smaller than the size it
// is drawn at: compared with the picture drawn straight from its source at 2.25x, the 3x copy
// so decoded is nearer to it (37.6 dB) than the same copy shrunk when drawn (37.2), or the 2x
// copy grown (33.1), at 56 % of the 3x copy's bytes.
//
// A picture can also be decoded at a size of its own (the size it is drawn at): its rows are
// resampled as they come, linearly, as the renderer stretches a picture, so that the texture
// is all it holds. A JPEG takes the eighth that is that size where one is.
#pragma once

#include <SDL.h>

#include <string>

#include "kiln/sheet/frame_list.h"

namespace kiln {

struct DecodedPicture {
  SDL_Texture* texture = nullptr;  // null when the file is not a PNG or JPEG this can decode
  IntSize size;                    // of the texture
  IntSize file;                    // the file's own pixels
  bool reduced = false;            // decoded at another size than the file's
};

// The largest picture file read (a 3x sheet of this app is under 1 MB).
constexpr std::size_t kMaxDecodedFileBytes = 32u << 20;

// The smallest n/8 (n from 1 to 8) of `pixels` that is at least `pixels * shrink`.
int jpegEighths(double shrink);

// Decodes `path` into a static texture of `renderer`: at `size` where it has one (resampled;
// a size larger than the file's either way gives the file's, one smaller than `shrink` of it
// is not taken), else a JPEG at `shrink` of its size (1: whole; see jpegEighths). An interlaced
// PNG, a JPEG in CMYK or a file of another kind is left to the caller (`texture` null, `error`
// empty); a file that cannot be read or decoded gives a null texture and says why in `error`.
DecodedPicture decodePictureTexture(SDL_Renderer* renderer, const std::string& path, double shrink,
                                    std::string* error, IntSize size = {});

}  // namespace kiln
