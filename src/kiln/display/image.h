// Pictures on screen: whole images, and sprites showing one frame of a sheet.
#pragma once

#include "kiln/display/box_object.h"
#include "kiln/display/picture.h"
#include "kiln/sheet/sheet.h"

namespace kiln {

class Image : public BoxObject {
 public:
  explicit Image(PictureRef picture);

  const PictureRef& picture() const { return picture_; }

 private:
  PictureRef picture_;
};

class Sprite : public BoxObject {
 public:
  // Shows frame `frame` (counted from 1) of the sheet.
  Sprite(SpriteSheetRef sheet, int frame);

  const SpriteSheetRef& sheet() const { return sheet_; }
  int frame() const { return frame_; }
  // Shows another frame of the same sheet; false when there is no such frame.
  bool setFrame(int frame);

 private:
  SpriteSheetRef sheet_;
  int frame_;
};

}  // namespace kiln
