/*
 * Cuts one image into two equal frames and lays them on the same spot, showing one at a time. Both
 * factories go through prv_build, which has to run before toggle or getToggled because those use
 * the sprites it makes. A tap is routed by name through classMethod to onTap, which flips the
 * frames with toggle and then notifies.
 */
#include "vexmap/widget/cToggleWidget.h"

#include "kiln/display/picture.h"
#include "vexmap/lib/cClass.h"
#include "vexmap/lib/cDebug.h"
#include "vexmap/lib/cSpriteGenerator.h"

namespace vexmap {
namespace {

void placeAtOrigin(const kiln::DisplayObjectRef& picture) {
  picture->setReferencePoint(kiln::ReferencePoint::TopLeft);
  picture->setPosition(0, 0);
}

}  // namespace

std::shared_ptr<cToggleWidget> cToggleWidget::create(const std::string& imageFile) {
  auto widget = cClass::createGroupInstance<cToggleWidget>();
  widget->prv_build(imageFile, Layout::Stacked);
  return widget;
}

std::shared_ptr<cToggleWidget> cToggleWidget::createHoriz(const std::string& imageFile) {
  auto widget = cClass::createGroupInstance<cToggleWidget>();
  widget->prv_build(imageFile, Layout::SideBySide);
  return widget;
}

void cToggleWidget::prv_build(const std::string& imageFile, Layout layout) {
  // The image is read only for its size; an unreadable one fails in the sheet below.
  kiln::PictureRef picture = kiln::loadPicture(imageFile);
  int w = picture ? picture->size.w : 0;
  int h = picture ? picture->size.h : 0;
  // A 64 x 128 image stacked, or a 128 x 64 one side by side, gives two 64 x 64 frames. Integer
  // division drops the odd pixel: a height of 65 gives frames 32 high.
  if (layout == Layout::Stacked) {
    h /= 2;
  } else {
    w /= 2;
  }
  auto sprites = cSpriteGenerator::create(imageFile, w, h, 2);
  untoggledImg = sprites->getSprite(1);
  toggledImage = sprites->getSprite(2);
  toggledImage->setVisible(false);
  for (const auto& sprite : {untoggledImg, toggledImage}) {
    insert(sprite);
    placeAtOrigin(sprite);
  }
  // Weak: the widget holds its own listener.
  std::weak_ptr<cReceiver> weak = self<cToggleWidget>();
  addEventListener("tap", cLibEvents::makeWeakEventClosure(weak, "onTap").touch());
}

// The name here must match the one prv_build passes for the tap listener.
cMethod cToggleWidget::classMethod(std::string_view name) {
  static const cMethodTable<cToggleWidget> table{{"onTap", &cToggleWidget::onTap}};
  return table.bind(*this, name);
}

void cToggleWidget::toggle(std::optional<bool> state) {
  // Only a missing state flips; toggle(true) twice in a row leaves the widget toggled.
  bool toggled = state ? *state : !getToggled();
  cDebug::print(DEBUG__DEBUG, "cToggleWidget:toggling:", toggled ? "true" : "false");
  toggledImage->setVisible(toggled);
  untoggledImg->setVisible(!toggled);
}

bool cToggleWidget::getToggled() const {
  return toggledImage->isVisible();
}

bool cToggleWidget::onTap() {
  if (paused) return true;
  cDebug::print(DEBUG__DEBUG, "cToggleWidget:tap");
  bool toggled = !getToggled();
  toggle(toggled);
  // Sent after the flip, so a listener that asks getToggled finds the value it was sent.
  notify(kiln::Table{{"name", "onToggle"}, {"toggled", toggled}});
  return true;
}

}  // namespace vexmap
