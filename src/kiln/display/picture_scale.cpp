#include "kiln/display/picture_scale.h"

#include <cmath>

namespace kiln {

namespace {

// Where the extension of the last part of `path` starts (its end when it has none), and where
// that part starts.
std::size_t extensionAt(const std::string& path, std::size_t* start) {
  const std::size_t slash = path.find_last_of('/');
  *start = slash == std::string::npos ? 0 : slash + 1;
  std::size_t dot = path.find_last_of('.');
  // A dot in a folder's name, or a leading dot (".hidden"), starts no extension.
  if (dot == std::string::npos || dot <= *start) dot = path.size();
  return dot;
}

}  // namespace

std::string pictureCopyName(const std::string& path, int scale) {
  if (scale == 1) return path;
  std::size_t start = 0;
  const std::size_t dot = extensionAt(path, &start);
  return path.substr(0, dot) + "@" + std::to_string(scale) + "x" + path.substr(dot);
}

int pictureCopyScale(const std::string& path) {
  std::size_t start = 0;
  const std::size_t dot = extensionAt(path, &start);
  // "@Nx" and at least one character of the name before it.
  if (dot < start + 4 || path[dot - 1] != 'x' || path[dot - 3] != '@') return 1;
  const int scale = path[dot - 2] - '0';
  return scale >= 2 && scale <= kLargestPictureCopy ? scale : 1;
}

PictureFile pictureFileForScale(const std::string& path, double scale,
                                const std::function<bool(const std::string&)>& exists) {
  // A scale a rounding away from a whole one (2.0000001 from 1080/540) wants that copy, not
  // the next one up.
  constexpr double kSlack = 1e-6;
  // A scale that is not a number, or not above 1, wants the 1x copy.
  int wanted = 1;
  if (scale > kLargestPictureCopy) {
    wanted = kLargestPictureCopy + 1;  // none is large enough
  } else if (scale > 1) {
    wanted = static_cast<int>(std::ceil(scale - kSlack));
  }
  for (int s = wanted; s <= kLargestPictureCopy; ++s)
    if (std::string file = pictureCopyName(path, s); exists(file)) return {file, s};
  for (int s = wanted - 1; s >= 1; --s)
    if (std::string file = pictureCopyName(path, s); exists(file)) return {file, s};
  return {path, 1};
}

}  // namespace kiln
