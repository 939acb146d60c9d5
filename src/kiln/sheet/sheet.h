// Sprite sheets: one picture cut into numbered frames, by a frame list or a grid.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kiln/display/picture.h"
#include "kiln/sheet/frame_list.h"

namespace kiln {

class SpriteSheet;
using SpriteSheetRef = std::shared_ptr<const SpriteSheet>;

class SpriteSheet {
 public:
  // Frames in list order, numbered from 1, in content units (the pixels of the picture's 1x
  // copy); a picture loaded from a larger copy is cut at that copy's scale. Null, with `error`,
  // when the list is empty or a frame's rectangle is empty or reaches outside the picture.
  static SpriteSheetRef fromFrameList(PictureRef picture, const FrameList& list,
                                      std::string* error);
  // Equal frames of w by h content units, numbered row by row from the top left; `count` frames
  // (0: every whole frame that fits).
  static SpriteSheetRef fromGrid(PictureRef picture, int w, int h, int count, std::string* error);

  const PictureRef& picture() const { return picture_; }
  int frameCount() const { return static_cast<int>(frames_.size()); }
  // Frame `number`, counted from 1 (the caller checks the range), in content units.
  const FrameRecord& frame(int number) const { return frames_.at(number - 1); }
  // The same frame in the pixels of the picture's file, where a renderer cuts it.
  const FrameRecord& pixelFrame(int number) const { return pixelFrames_.at(number - 1); }
  // The number of the first frame of that name, or 0.
  int frameNumber(const std::string& name) const;

 private:
  PictureRef picture_;
  std::vector<FrameRecord> frames_;
  std::vector<FrameRecord> pixelFrames_;
};

}  // namespace kiln
