/*
 * Turns a picture path into a shared Picture by way of replaceable callbacks: the path is
 * resolved, the cache consulted, a copy chosen for the content scale and measured, and its pixel
 * size divided down to content units. Each callback is tested before it is called, as it may be
 * unset. The callbacks and the cache are process-wide state, and replacing the callbacks empties
 * the cache.
 */
#include "kiln/display/picture.h"

#include <map>
#include <utility>

#include "kiln/core/log.h"
#include "kiln/display/picture_scale.h"

namespace kiln {
namespace {

DisplayServices& services() {
  static DisplayServices s;
  return s;
}

// By the file of the 1x copy and the scale it was chosen for.
using CacheKey = std::pair<std::string, double>;
std::map<CacheKey, PictureRef>& cache() {
  static std::map<CacheKey, PictureRef> c;
  return c;
}

struct Measured {
  std::optional<IntSize> size;
  std::string why = "no image reader";
};

// A copy of `scale` whose pixels are not a whole multiple of a content size cannot have its
// frames cut at `scale` times theirs: it is passed over for the next copy.
bool wholeMultiple(const IntSize& pixels, int scale) {
  // At scale 2 a copy of 301x200 fails, since 301 % 2 is 1; one of 300x200 passes and stands for
  // 150x100 content units.
  return pixels.w % scale == 0 && pixels.h % scale == 0;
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

double pictureScale() {
  const auto& s = services();
  return s.contentScale ? s.contentScale() : 1.0;
}

PictureRef loadPicture(const std::string& path, std::string* error, bool prepare) {
  const auto& s = services();
  std::string file = s.resolveResource ? s.resolveResource(path) : path;
  const double scale = pictureScale();
  // The scale is part of the key, so a changed content scale chooses a copy afresh. A hit returns
  // at once, without measuring or preparing.
  if (auto it = cache().find({file, scale}); it != cache().end()) return it->second;
  std::map<std::string, Measured> measured;
  auto usable = [&](const std::string& copy, int copyScale) {
    Measured& m = measured[copy];
    if (s.measureImage) m.size = s.measureImage(copy, &m.why);
    if (m.size && !wholeMultiple(*m.size, copyScale)) {
      log(LogLevel::Warn, "picture " + copy + " is not " + std::to_string(copyScale) +
                              " times a whole size: not used");
      m.size.reset();
    }
    return m.size.has_value();
  };
  PictureFile chosen = pictureFileForScale(file, scale, [&](const std::string& copy) {
    // The callback receives only a name, so the copy's scale is recovered by matching that name
    // against the ones for 1 up to kLargestPictureCopy.
    for (int n = 1; n <= kLargestPictureCopy; ++n)
      if (copy == pictureCopyName(file, n)) return usable(copy, n);
    return false;
  });
  // If the chosen path was never measured, this lookup creates an entry without a size, and the
  // load fails with the default reason.
  const Measured& m = measured[chosen.path];
  if (!m.size) {
    std::string message = "cannot load image " + path + ": " + m.why;
    log(LogLevel::Warn, message);
    if (error) *error = message;
    return nullptr;
  }
  IntSize content{m.size->w / chosen.scale, m.size->h / chosen.scale};
  auto picture = std::make_shared<const Picture>(Picture{chosen.path, content, chosen.scale});
  // Only successes are cached: a failed load is tried again on the next call.
  cache()[{file, scale}] = picture;
  if (prepare) preparePicture(picture);
  return picture;
}

void pictureFileChanged(const std::string& file) {
  std::erase_if(cache(), [&](const auto& entry) {
    // An entry is keyed by the 1x file but may show another copy, so a change to either name drops
    // it. Pictures already handed out live on through their own references.
    return entry.first.first == file || entry.second->path == file;
  });
  if (services().forgetPicture) services().forgetPicture(file);
}

void preparePicture(const PictureRef& picture) {
  if (picture && services().preparePicture) services().preparePicture(picture->path);
}

void releasePicture(const PictureRef& picture) {
  if (picture && services().releasePicture) services().releasePicture(picture->path);
}

TextMetrics estimateText(const TextStyle& style, const std::string& text) {
  // Average advance of a sans-serif face: about 0.55 of the size per character.
  std::size_t chars = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++chars;  // count UTF-8 code points
  // At size 20, "héllo" is six bytes but five code points, which gives 0.55 * 20 * 5 = 55 across
  // and 1.17 * 20 = 23.4 high.
  return {0.55 * style.size * static_cast<double>(chars), 1.17 * style.size};
}

TextMetrics measuredText(const TextStyle& style, const std::string& text) {
  const auto& s = services();
  return s.measureText ? s.measureText(style, text) : estimateText(style, text);
}

}  // namespace kiln
