#include "kiln/display/picture.h"

#include <map>

#include "kiln/core/log.h"

namespace kiln {
namespace {

DisplayServices& services() {
  static DisplayServices s;
  return s;
}

std::map<std::string, PictureRef>& cache() {
  static std::map<std::string, PictureRef> c;
  return c;
}

}  // namespace

void setDisplayServices(DisplayServices s) {
  services() = std::move(s);
  clearPictureCache();
}

const DisplayServices& displayServices() {
  return services();
}

void clearPictureCache() {
  cache().clear();
}

PictureRef loadPicture(const std::string& path, std::string* error, bool prepare) {
  const auto& s = services();
  std::string file = s.resolveResource ? s.resolveResource(path) : path;
  if (auto it = cache().find(file); it != cache().end()) return it->second;
  std::string why = "no image reader";
  std::optional<IntSize> size;
  if (s.measureImage) size = s.measureImage(file, &why);
  if (!size) {
    std::string message = "cannot load image " + path + ": " + why;
    log(LogLevel::Warn, message);
    if (error) *error = message;
    return nullptr;
  }
  auto picture = std::make_shared<const Picture>(Picture{file, *size});
  cache()[file] = picture;
  if (prepare) preparePicture(picture);
  return picture;
}

void pictureFileChanged(const std::string& file) {
  cache().erase(file);
  if (services().forgetPicture) services().forgetPicture(file);
}

void preparePicture(const PictureRef& picture) {
  if (picture && services().preparePicture) services().preparePicture(picture->path);
}

TextMetrics estimateText(const TextStyle& style, const std::string& text) {
  // Average advance of a sans-serif face: about 0.55 of the size per character.
  std::size_t chars = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++chars;  // count UTF-8 code points
  return {0.55 * style.size * static_cast<double>(chars), 1.17 * style.size};
}

TextMetrics measuredText(const TextStyle& style, const std::string& text) {
  const auto& s = services();
  return s.measureText ? s.measureText(style, text) : estimateText(style, text);
}

}  // namespace kiln
