// Which copy of a picture to load for a content scale: `name.png` is drawn for one pixel per
// content unit, `name@2x.png` and `name@3x.png` for two and three. The copy taken is the
// nearest at or above the scale (drawn smaller, it stays sharp); where none is that large, the
// largest there is, enlarged.
#pragma once

#include <functional>
#include <string>

namespace kiln {

// The copies a picture can have: 1x, 2x and 3x.
constexpr int kLargestPictureCopy = 3;

struct PictureFile {
  std::string path;  // the file to load
  int scale = 1;     // its pixels per content unit
};

// `path` with "@Nx" before the extension of its last part ("a/b.c/d.png" at 2: "a/b.c/d@2x.png");
// `path` itself at 1.
std::string pictureCopyName(const std::string& path, int scale);

// The pixels per content unit of a copy named as pictureCopyName names it: 3 for "a/b@3x.png",
// 1 for a name without "@2x" or "@3x".
int pictureCopyScale(const std::string& path);

// The copy of the picture at `path` to draw at `scale` pixels per content unit, among those for
// which `exists` holds; `path` at 1x when none does (the load then fails on it, and says so).
PictureFile pictureFileForScale(const std::string& path, double scale,
                                const std::function<bool(const std::string&)>& exists);

}  // namespace kiln
