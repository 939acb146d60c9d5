// Whether a downloaded picture decodes, in a browser: SDL_image's own decoders (the desktop
// uses libpng and libjpeg, which the browser build does not carry) decode the whole file.
#include <SDL_image.h>

#include "kiln/display/image_decode.h"

namespace kiln {
namespace {

bool decodes(const std::string& path, std::string* error, SDL_Surface* (*load)(SDL_RWops*),
             const char* kind) {
  SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
  if (!file) {
    if (error) *error = "cannot open the file";
    return false;
  }
  SDL_Surface* surface = load(file);
  SDL_RWclose(file);
  if (!surface) {
    if (error) *error = std::string("not a whole ") + kind + " picture: " + IMG_GetError();
    return false;
  }
  SDL_FreeSurface(surface);
  return true;
}

}  // namespace

bool decodesPng(const std::string& path, std::string* error) {
  return decodes(path, error, IMG_LoadPNG_RW, "PNG");
}

bool decodesJpeg(const std::string& path, std::string* error) {
  return decodes(path, error, IMG_LoadJPG_RW, "JPEG");
}

}  // namespace kiln
