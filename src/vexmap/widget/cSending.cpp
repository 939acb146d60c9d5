#include "vexmap/widget/cSending.h"

#include "kiln/services/services.h"
#include "vexmap/lib/cClass.h"
#include "vexmap/lib/cDebug.h"
#include "vexmap/lib/utility.h"

namespace vexmap {
namespace {

// The word's centre above the bubble's middle, as a share of the bubble's height: the bubble's
// tail takes the bottom of the picture, so its body's middle lies higher.
constexpr double kWordRaise = 0.15;

}  // namespace

std::shared_ptr<cSending> cSending::create() {
  auto popup = cClass::createGroupInstance<cSending>();
  popup->prv_open(popup->prv_bubble());
  auto anim = cAnimator::create();  // nobody waits for its end
  popup->prv_addSlideIn(*anim, bgTime, signTime, "");
  anim->go();
  return popup;
}

kiln::GroupRef cSending::prv_bubble() {
  auto group = std::make_shared<kiln::Group>();
  auto bubble = prv_picture(speechImg);
  utility::scaleWidth(bubble, bubbleRatio);
  group->insert(bubble);
  kiln::Bounds body = bubble->contentBounds();

  std::string error;
  auto text = kiln::Services::current().textEffects().newText(characterSet, word, spacing, &error);
  if (!text) cDebug::throw_("cSending:", error);
  double scale = textRatio * body.width() / text->width();
  text->setScale(scale, scale);
  text->setReferencePoint(kiln::ReferencePoint::Center);
  text->setPosition(0, -kWordRaise * body.height());
  group->insert(text);
  kiln::Bounds lettering = text->contentBounds();

  dotRow = std::make_shared<kiln::Group>();
  double x = 0, dotHeight = 0;
  for (int i = 0; i < dots; ++i) {
    auto dot = prv_picture(dotImg);
    dot->setReferencePoint(kiln::ReferencePoint::TopLeft);
    dot->setPosition(x, 0);
    dotRow->insert(dot);
    x += dot->width() + dotgap;
    dotHeight = dot->height();
  }
  dotRow->setReferencePoint(kiln::ReferencePoint::TopRight);
  dotRow->setPosition(lettering.xMax, lettering.yMax + dotHeight);
  group->insert(dotRow);
  return group;
}

void cSending::removeDot() {
  if (dotRow->numChildren() == 0) return;
  dotRow->child(dotRow->numChildren() - 1)->removeSelf();
}

}  // namespace vexmap
