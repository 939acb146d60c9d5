// Pictures on screen: whole images, and sprites showing one frame of a sheet.
#pragma once

#include "kiln/display/display_object.h"
#include "kiln/display/picture.h"
#include "kiln/sheet/sheet.h"

namespace kiln {

class Image : public DisplayObject {
 public:
  explicit Image(PictureRef picture);

  const PictureRef& picture() const { return picture_; }
  Bounds geometry() const override { return Bounds::box(0, 0, w_, h_); }
  void setWidth(double w) override;
  void setHeight(double h) override;

 private:
  PictureRef picture_;
  double w_, h_;
};

class Sprite : public DisplayObject {
 public:
  // Shows frame `frame` (counted from 1) of the sheet.
  Sprite(SpriteSheetRef sheet, int frame);

  const SpriteSheetRef& sheet() const { return sheet_; }
  int frame() const { return frame_; }
  // Shows another frame of the same sheet; false when there is no such frame.
  bool setFrame(int frame);
  Bounds geometry() const override { return Bounds::box(0, 0, w_, h_); }
  void setWidth(double w) override;
  void setHeight(double h) override;

 private:
  SpriteSheetRef sheet_;
  int frame_;
  double w_, h_;
};

}  // namespace kiln
