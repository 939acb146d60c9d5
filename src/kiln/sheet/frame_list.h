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

}  // namespace kiln
