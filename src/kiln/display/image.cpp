#include "kiln/display/image.h"

namespace kiln {

Image::Image(PictureRef picture)
    : BoxObject(ObjectType::Image, picture ? picture->size.w : 0, picture ? picture->size.h : 0),
      picture_(std::move(picture)) {}

Sprite::Sprite(SpriteSheetRef sheet, int frame)
    : BoxObject(ObjectType::Sprite, 0, 0), sheet_(std::move(sheet)), frame_(1) {
  // The sheet may have been loaded without decoding it: it is needed from now on.
  if (sheet_) preparePicture(sheet_->picture());
  setFrame(frame);
}

bool Sprite::setFrame(int frame) {
  if (!sheet_ || frame < 1 || frame > sheet_->frameCount()) return false;
  frame_ = frame;
  const auto& f = sheet_->frame(frame);
  resize(f.spriteSourceSize.w, f.spriteSourceSize.h);
  return true;
}

}  // namespace kiln
