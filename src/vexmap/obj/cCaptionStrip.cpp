/*
 * Keeps one plate for the strip's lifetime and swaps the words at each caption. The plate is then
 * resized around the new words and the group made visible. Hiding clears the recorded text, but
 * the old words stay in the group until the next caption removes them.
 */
#include "vexmap/obj/cCaptionStrip.h"

#include <algorithm>

namespace vexmap {
namespace {

// The green and white of a primary route's direction sign.
constexpr kiln::Colour kSignGreen{0.0, 0.44, 0.24, 0.94};
constexpr kiln::Colour kWhite{1, 1, 1, 1};

}  // namespace

std::shared_ptr<cCaptionStrip> cCaptionStrip::create(double width) {
  auto strip = std::make_shared<cCaptionStrip>();
  // The floor is 2 * (10 + 3) + 20 = 46, so even a width of 0 leaves the text 20 units, one font
  // size, to wrap in.
  strip->width_ = std::max(width, 2 * (padding + border) + fontSize);
  strip->plate_ = std::make_shared<kiln::Rect>(strip->width_, fontSize, cornerRadius);
  strip->plate_->setFill(kSignGreen);
  strip->plate_->setStroke(kWhite, border);
  strip->insert(strip->plate_);
  strip->setId("caption");
  strip->setVisible(false);
  return strip;
}

void cCaptionStrip::show(const std::string& text) {
  if (words_) words_->removeSelf();
  double inner = width_ - 2 * (padding + border);
  words_ = cMultiLineText::create(cMultiLineText::Props{.text = text,
                                                        .maxWidth = inner,
                                                        .font = "native.systemFontBold",
                                                        .fontsize = fontSize,
                                                        .align = cMultiLineText::alignMode::middle,
                                                        .colour = cRGB{255, 255, 255}});
  // Words 48 units high give a plate of 48 + 26 = 74.
  double height = words_->height() + 2 * (padding + border);
  plate_->setWidth(width_);
  plate_->setHeight(height);
  plate_->setReferencePoint(kiln::ReferencePoint::TopLeft);
  plate_->setPosition(0, 0);
  words_->setReferencePoint(kiln::ReferencePoint::TopCenter);
  words_->setPosition(width_ / 2, padding + border);
  insert(words_);
  shown_ = text;
  // Runs once the height is known, so the callback can position by the real size before the strip
  // is made visible.
  if (place) place(*this);
  setVisible(true);
}

void cCaptionStrip::hide() {
  shown_.clear();
  setVisible(false);
}

}  // namespace vexmap
