/*
 * Builds the popup and queues its entrance. The close event is set first, the picture and its
 * caption are joined in one group, and that group is handed to prv_open before the animator gets
 * its steps.
 */
#include "vexmap/widget/cThanks.h"

#include "vexmap/lib/cClass.h"
#include "vexmap/lib/utility.h"

namespace vexmap {

std::shared_ptr<cThanks> cThanks::show(const std::string&,
                                       const std::optional<std::string>& eventName,
                                       const std::optional<cListener>& listener) {
  auto popup = cClass::createGroupInstance<cThanks>();
  popup->prv_setCloseEvent(classOnClosedEvent, eventName, listener);

  auto sign = std::make_shared<kiln::Group>();
  auto picture = prv_picture(bgImage);
  utility::FitToScreen(picture, scaleValue);
  sign->insert(picture);
  prv_addCaption(*sign, *picture, closeText);
  popup->prv_open(sign);

  popup->inAnim = true;
  auto anim = popup->prv_animator("prv__onShow");
  // The slide-in and the hold below go on the same animator, so both must be added before go.
  popup->prv_addSlideIn(*anim, bgTime, signTime, "");
  // Held in place while the sound starts, so that it plays as the sign lands.
  anim->add(sign, {.y = utility::Screen().Centre.y, .time = landTime},
            cAnimOptions{.wait = true, .sfx = sound});
  anim->go();
  return popup;
}

}  // namespace vexmap
