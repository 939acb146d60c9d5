#include "kiln/display/image.h"

#include <algorithm>

namespace kiln {

Image::Image(PictureRef picture)
    : DisplayObject(ObjectType::Image),
      picture_(std::move(picture)),
      w_(picture_ ? picture_->size.w : 0),
      h_(picture_ ? picture_->size.h : 0) {
  initReferencePoint(ReferencePoint::Center);
}

void Image::setWidth(double w) {
  w_ = std::max(0.0, w);
  markDisplayChanged();
}
void Image::setHeight(double h) {
  h_ = std::max(0.0, h);
  markDisplayChanged();
}

Sprite::Sprite(SpriteSheetRef sheet, int frame)
    : DisplayObject(ObjectType::Sprite), sheet_(std::move(sheet)), frame_(1), w_(0), h_(0) {
  setFrame(frame);
  initReferencePoint(ReferencePoint::Center);
}

bool Sprite::setFrame(int frame) {
  if (!sheet_ || frame < 1 || frame > sheet_->frameCount()) return false;
  frame_ = frame;
  const auto& f = sheet_->frame(frame);
  w_ = f.spriteSourceSize.w;
  h_ = f.spriteSourceSize.h;
  markDisplayChanged();
  return true;
}

void Sprite::setWidth(double w) {
  w_ = std::max(0.0, w);
  markDisplayChanged();
}
void Sprite::setHeight(double h) {
  h_ = std::max(0.0, h);
  markDisplayChanged();
}

}  // namespace kiln
