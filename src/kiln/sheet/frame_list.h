// Frame lists: the named rectangles that cut a sheet image into numbered frames.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kiln {

struct IntRect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
};

struct IntSize {
  int w = 0;
  int h = 0;
};

// One frame of a sheet. Frame numbers count from 1 in list order.
struct FrameRecord {
  std::string name;          // the part picture's name, e.g. "dash.png"
  IntRect textureRect;       // where the picture lies in the sheet image (y down)
  IntRect spriteColorRect;   // the visible pixels inside the untrimmed picture
  IntSize spriteSourceSize;  // size of the untrimmed picture
  bool spriteTrimmed = false;
  bool textureRotated = false;
};

struct FrameList {
  std::vector<FrameRecord> frames;
};

// An untrimmed, unrotated frame: colour rect and source size follow the texture rect.
inline FrameRecord untrimmedFrame(std::string name, IntRect rect) {
  return FrameRecord{.name = std::move(name),
                     .textureRect = rect,
                     .spriteColorRect = {0, 0, rect.w, rect.h},
                     .spriteSourceSize = {rect.w, rect.h}};
}

// The frame list of a picture's copy at `scale` times its pixels ("name@2x.png"), in that copy's
// pixels: each part lies in the copy where it lies in the 1x picture, `scale` times as large.
inline FrameList scaledFrameList(const FrameList& list, int scale) {
  auto times = [scale](IntRect r) {
    return IntRect{r.x * scale, r.y * scale, r.w * scale, r.h * scale};
  };
  FrameList scaled = list;
  for (FrameRecord& f : scaled.frames) {
    f.textureRect = times(f.textureRect);
    f.spriteColorRect = times(f.spriteColorRect);
    f.spriteSourceSize = {f.spriteSourceSize.w * scale, f.spriteSourceSize.h * scale};
  }
  return scaled;
}

}  // namespace kiln
