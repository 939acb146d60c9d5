#include "vexmap/widget/cWarning.h"

#include "vexmap/lib/cClass.h"
#include "vexmap/lib/cColours.h"
#include "vexmap/lib/cDebug.h"
#include "vexmap/lib/utility.h"
#include "vexmap/widget/cMultiLineText.h"

namespace vexmap {

std::shared_ptr<cWarning> cWarning::show(const std::string& text,
                                         const std::optional<std::string>& eventName,
                                         const std::optional<cListener>& listener) {
  cDebug::print(DEBUG__DEBUG, "showing warning: ", text);
  auto popup = cClass::createGroupInstance<cWarning>();
  popup->prv_setCloseEvent(classOnClosedEvent, eventName, listener);

  auto sign = std::make_shared<kiln::Group>();
  auto picture = prv_picture(bgImage);
  picture->setScale(scaleValue, scaleValue);
  sign->insert(picture);
  // Dark type: the sign is a light yellow.
  auto message = cMultiLineText::create(
      cMultiLineText::Props{.text = text,
                            .maxWidth = picture->width() * scaleValue * (1 - 2 * border),
                            .font = cMultiLineText::defaultFont,
                            .fontsize = fontsize,
                            .align = cMultiLineText::alignMode::middle,
                            .colour = cColours::getRGB("black")});
  message->setReferencePoint(kiln::ReferencePoint::Center);
  message->setPosition(0, messageDrop * picture->height() * scaleValue);
  sign->insert(message);
  prv_addCaption(*sign, *picture, closeText);
  // A screen too low for the sign and its caption between the rows of buttons that screens keep
  // at their top and bottom (a turned phone) gets the whole sign smaller: the caption would lie
  // over a button.
  double room = utility::Screen().h - 2 * buttonRows;
  double tall = sign->height();
  if (tall > room && room > 0) sign->setScale(room / tall, room / tall);
  popup->prv_open(sign, text);

  popup->inAnim = true;
  auto anim = popup->prv_animator("prv__onShow");
  popup->prv_addSlideIn(*anim, bgTime, signTime, sound);
  anim->go();
  return popup;
}

}  // namespace vexmap
