/*
 * Shows a sign over a veil on the stage's popup layer and takes it away again after a tap or a
 * call of dismiss. prv_open must come first, since the animation helpers use the veil and sign it
 * stores. Closing slides the sign out and ends in prv__onClose; dismiss skips the slide. Both
 * routes meet in prv_takeAway, where `takenAway_` lets only the first one through and the
 * automation id moves to the popup now on top.
 */
#include "vexmap/widget/cPopup.h"

#include <cctype>

#include "kiln/display/text.h"
#include "kiln/engine.h"
#include "vexmap/lib/cDebug.h"
#include "vexmap/lib/utility.h"

namespace vexmap {

cPopup::cPopup(std::string kind, bool closesOnTap)
    : kind_(std::move(kind)), closesOnTap_(closesOnTap) {}

std::string cPopup::className() const {
  std::string name = "c" + kind_;  // "cWarning", "cThanks", "cSending"
  if (name.size() > 1)
    name[1] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[1])));
  return name;
}

kiln::GroupRef cPopup::layer() {
  return kiln::Engine::current().stage().addLayer(kiln::Stage::kPopupLayer, kiln::Stage::kPopupZ);
}

cMethod cPopup::classMethod(std::string_view name) {
  static const cMethodTable<cPopup> table{
      {"onTap", &cPopup::onTap},
      {"prv__onShow", &cPopup::prv__onShow},
      {"prv__onClose", &cPopup::prv__onClose},
  };
  return table.bind(*this, name);
}

void cPopup::prv_open(const kiln::GroupRef& sign, std::optional<std::string> traceText) {
  const cScreen& screen = utility::Screen();
  // The veil starts small; until it covers the screen the catcher takes the taps.
  auto catcher = std::make_shared<kiln::Rect>(screen.w, screen.h);
  catcher->setPosition(screen.Centre.x, screen.Centre.y);
  catcher->setVisible(false);
  catcher->setHitTestable(true);
  insert(catcher);
  objects.overlay = utility::makeOverlay();
  insert(objects.overlay);
  sign->setReferencePoint(kiln::ReferencePoint::Center);
  objects.sign = sign;
  insert(sign);

  // Weak: the popup holds its own listeners.
  std::weak_ptr<cReceiver> weak = std::static_pointer_cast<cPopup>(shared_from_this());
  addEventListener("tap", cLibEvents::makeWeakEventClosure(weak, "onTap").touch());
  addEventListener("touch", [](kiln::TouchEvent&) { return true; });

  auto popups = layer();
  popups->insert(shared_from_this());
  prv_markTopmost(popups);

  // Stored before the trace call, which writes it, and kept because the closing trace line carries
  // the same text.
  traceText_ = std::move(traceText);
  prv_trace("popup.show");
}

std::shared_ptr<kiln::Image> cPopup::prv_picture(const std::string& file) {
  kiln::PictureRef picture = kiln::loadPicture(file);
  if (!picture) cDebug::throw_("popup: cannot load picture", file);
  return std::make_shared<kiln::Image>(picture);
}

void cPopup::prv_addCaption(kiln::Group& sign, const kiln::DisplayObject& picture,
                            const std::string& text) {
  auto caption = std::make_shared<kiln::Text>(
      text, kiln::TextStyle{.font = "native.systemFontBold", .size = captionSize, .bold = true});
  // This takes the picture to be placed by its centre. One at y 0, 200 high at scale 0.5, ends at
  // 50; a caption 20 high then goes to 50 + 30 = 80.
  double bottom = picture.y() + picture.height() * picture.yScale() / 2;
  caption->setPosition(picture.x(), bottom + caption->height() * 1.5);
  sign.insert(caption);
}

void cPopup::prv_setCloseEvent(const std::string& classEventName,
                               const std::optional<std::string>& eventName,
                               const std::optional<cListener>& listener) {
  onClosedEvent = eventName.value_or(classEventName);
  if (eventName && listener) addListener(*eventName, *listener);
}

double cPopup::prv_belowScreen() const {
  const cScreen& screen = utility::Screen();
  // The sign is placed by its centre, so a full height below the screen leaves half a height to
  // spare: on a screen from 0 to 480 a sign 200 high goes to 680, its top edge at 580.
  return screen.y + screen.h + objects.sign->height() * objects.sign->yScale();
}

std::shared_ptr<cAnimator> cPopup::prv_animator(const char* eventName) {
  auto anim = cAnimator::create();
  anim->eventName = std::string(eventName);
  // The name is both the animator's event and the popup's method, so classMethod must know it.
  anim->addListener(eventName, std::static_pointer_cast<cPopup>(shared_from_this()));
  return anim;
}

// Adds the steps but does not start them; that is left to the caller. The two setup steps put the
// sign below the screen and make the veil transparent, which gives the two timed steps their
// starting state.
void cPopup::prv_addSlideIn(cAnimator& anim, double bgTime, double signTime,
                            const std::string& sound) {
  const cScreen& screen = utility::Screen();
  anim.add(objects.overlay, {.x = screen.Centre.x, .y = screen.Centre.y, .alpha = 0},
           cAnimOptions{.isSetup = true});
  anim.add(objects.sign, {.x = screen.Centre.x, .y = prv_belowScreen()},
           cAnimOptions{.isSetup = true});
  anim.add(objects.overlay,
           {.alpha = veilAlpha, .width = screen.w, .height = screen.h, .time = bgTime},
           cAnimOptions{.wait = true, .sfx = sound});
  anim.add(objects.sign, {.y = screen.Centre.y, .time = signTime}, cAnimOptions{.wait = true});
}

bool cPopup::onTap() {
  // `inAnim` holds off taps during a slide, so a second tap cannot start a second closing
  // animation.
  if (closesOnTap_ && !inAnim) prv_close();
  return true;
}

void cPopup::prv__onShow() {
  cDebug::print(DEBUG__DEBUG, "displayed " + kind_);
  inAnim = false;
}

void cPopup::prv_close() {
  inAnim = true;
  cDebug::print(DEBUG__DEBUG, "closing");
  auto anim = prv_animator("prv__onClose");
  anim->add(objects.sign, {.y = prv_belowScreen(), .time = closeTime}, cAnimOptions{.wait = true});
  anim->add(objects.overlay, {.alpha = 0, .width = 100, .height = 100, .time = closeTime},
            cAnimOptions{.wait = true});
  anim->go();
}

void cPopup::prv__onClose() {
  if (takenAway_) return;  // dismissed while it slid away: its close event has gone
  cDebug::print(DEBUG__DEBUG, "closed " + kind_);
  inAnim = false;
  notify(kiln::Table{{"name", onClosedEvent}});  // delivered after the popup has gone
  prv_takeAway();
}

void cPopup::dismiss() {
  if (takenAway_) return;
  cDebug::print(DEBUG__DEBUG, "dismissed " + kind_);
  inAnim = false;
  // Whoever waits for the popup to close is told, as after a tap.
  if (closesOnTap_) notify(kiln::Table{{"name", onClosedEvent}});
  prv_takeAway();
}

void cPopup::prv_takeAway() {
  if (takenAway_) return;
  takenAway_ = true;
  // The parent is fetched before removeSelf, because the layer is still needed afterwards to mark
  // the next popup.
  auto popups = parent();
  removeSelf();
  setId("");
  if (popups) prv_markTopmost(popups);
  prv_trace("popup.close");
}

void cPopup::prv_trace(const char* ev) const {
  kiln::Table line{{"kind", kind_}};
  if (traceText_) line.set("text", *traceText_);
  kiln::Engine::current().trace().write(ev, std::move(line));
}

void cPopup::prv_markTopmost(const kiln::GroupRef& layer) {
  bool marked = false;
  const auto& kids = layer->children();
  // Children run from bottom to top, so the walk starts at the end: of popups A and B with B on
  // top, B gets the id and A an empty one; once B has gone, A gets it.
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    if (!std::dynamic_pointer_cast<cPopup>(*it)) continue;
    (*it)->setId(marked ? "" : automationId);
    marked = true;
  }
}

}  // namespace vexmap
