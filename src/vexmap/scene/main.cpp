#include "vexmap/scene/main.h"

#include <algorithm>

#include "kiln/engine.h"
#include "vexmap/lib/cAds.h"
#include "vexmap/lib/cDebug.h"
#include "vexmap/lib/utility.h"
#include "vexmap/obj/cCaptions.h"
#include "vexmap/obj/cMainOptions.h"
#include "vexmap/obj/cSoundSwitch.h"

namespace vexmap {

std::shared_ptr<cMainScene> cMainScene::load() {
  auto scene = std::make_shared<cMainScene>();
  cCards::createScene(scene);
  return scene;
}

cMethod cMainScene::classMethod(std::string_view name) {
  static const cMethodTable<cMainScene> table{
      {"createScene", &cMainScene::createScene},
      {"createView", &cMainScene::createView},
      {"enterScene", &cMainScene::enterScene},
      {"exitScene", &cMainScene::exitScene},
      {"onStartedNag", &cMainScene::onStartedNag},
      {"onFinishedCarAnim", &cMainScene::onFinishedCarAnim},
      {"onNagComplete", &cMainScene::onNagComplete},
      {"onOptionsOpened", &cMainScene::onOptionsOpened},
      {"onOptionsClosed", &cMainScene::onOptionsClosed},
      {"onPressOption", &cMainScene::onPressOption},
      {"onPressOptionsBack", &cMainScene::onPressOptionsBack},
  };
  return table.bind(*this, name);
}

void cMainScene::createScene() {
  auto options = cMainOptions::get();
  for (const char* event :
       {"onOptionsOpened", "onOptionsClosed", "onPressOption", "onPressOptionsBack"})
    options->addListener(event, shared_from_this());
}

void cMainScene::createView() {
  objects.bg = ccBackground::create(Background_portrait, Background_landscape);
  view->insert(objects.bg);
  objects.nagger = cNagger::create();
  view->insert(objects.nagger);
  for (const char* event : {"onStartedNag", "onFinishedCarAnim", "onNagComplete"})
    objects.nagger->addListener(event, shared_from_this());
  prv_placeSoundAndCaption();
  view->insert(objects.caption);
  view->insert(objects.sound);
  // In the screen's top-left corner, which lies beyond the content's on a taller or wider phone.
  cAds::init("inneractive", "banner",
             kiln::Table{{"x", utility::Screen().x}, {"y", utility::Screen().y}, {"interval", 60}});
  // Left for the house advert only at rest: a nag, the car or the overlay under way would play
  // on over the soundboard or be left half done.
  std::weak_ptr<cMainScene> self = shared_from_this();
  cAds::state().houseTapReady = [self] {
    auto main = self.lock();
    if (!main || main->inAnim || main->optionsOpen) return false;
    const auto& nagger = main->objects.nagger;
    return nagger && !nagger->playing && !nagger->rising && !nagger->hoodBusy;
  };
}

void cMainScene::prv_placeSoundAndCaption() {
  const cScreen& screen = utility::Screen();
  const double margin = cSoundSwitch::margin;
  const double bannerBottom = utility::bannerBottom();
  const bool sideways = screen.w > screen.h;
  objects.sound = cSoundSwitch::create();
  objects.sound->setReferencePoint(sideways ? kiln::ReferencePoint::BottomRight
                                            : kiln::ReferencePoint::TopRight);
  objects.sound->setPosition(screen.x + screen.w - margin,
                             sideways ? screen.y + screen.h - margin : bannerBottom + margin);
  // The caption takes the rest of the row above the car: beside the switch, or, sideways,
  // beside the banner.
  double left = sideways ? screen.x + std::min(screen.w, screen.h) + margin : screen.x + margin;
  double right = sideways ? screen.x + screen.w - margin
                          : screen.x + screen.w - 2 * margin - objects.sound->width();
  double top = sideways ? screen.y + margin : bannerBottom + margin;
  objects.caption = cCaptionStrip::create(right - left);
  objects.caption->setPosition(left, top);
}

bool cMainScene::shown() const {
  return cCards::getCurrentSceneName() == sceneName;
}

void cMainScene::enterScene() {
  // The navigator stays paused under an overlay that is opening, open or closing.
  if (!optionsOpen && !inAnim) {
    objects.nagger->resume();
    cAds::resume();
  }
  objects.bg->resume();
  keys_.take(shared_from_this());
  cCaptions::attach(objects.caption);
  // The About screen is built afresh on its next visit. It is only purged once it exists.
  if (cCards::getScene("about")) cCards::purgeScene("about");
}

void cMainScene::exitScene() {
  keys_.release();
  cCaptions::detach(objects.caption);
  objects.bg->pause();
  objects.nagger->pause();
  cAds::pause();
}

bool cMainScene::key(const kiln::KeyEvent& event) {
  bool down = event.phase == "down";
  if (event.keyName == "menu") {
    if (down) showOptionsMenu();
    return true;
  }
  if (event.keyName == "back" && optionsOpen) {
    if (down) hideOptionsMenu();
    return true;
  }
  return false;
}

void cMainScene::onStartedNag(const kiln::Table&) {
  if (cAds::yesNoFullScreenAd()) cCards::gotoScene("ad");
}

void cMainScene::onFinishedCarAnim(const kiln::Table& event) {
  if (event.get("isOpen").truthy()) showOptionsMenu();
}

// The overlay moves, and sounds, only on the main screen: a press of one of its buttons that
// is reported after another screen came, or while the overlay moves, is dropped.
bool cMainScene::overlayStill() const {
  return shown() && optionsOpen && !inAnim;
}

void cMainScene::onNagComplete(const kiln::Table&) {}

void cMainScene::showOptionsMenu() {
  if (optionsOpen || inAnim || !shown()) return;
  inAnim = true;
  objects.nagger->dropNag();
  auto options = cMainOptions::get();
  objects.optionsGroup = options->buildOverlay();
  view->insert(objects.optionsGroup);
  // The overlay's own controls take the corners (sideways, its Back lies over the switch); the
  // M key still mutes meanwhile.
  objects.sound->setVisible(false);
  options->show();
}

void cMainScene::onOptionsOpened(const kiln::Table&) {
  inAnim = false;
  optionsOpen = true;
}

void cMainScene::hideOptionsMenu() {
  if (!overlayStill()) return;
  inAnim = true;
  cMainOptions::get()->hide();
}

void cMainScene::onOptionsClosed(const kiln::Table&) {
  inAnim = false;
  optionsOpen = false;
  if (objects.optionsGroup) objects.optionsGroup->removeSelf();
  objects.optionsGroup = nullptr;
  objects.sound->setVisible(true);
  objects.nagger->resume();
  objects.nagger->closeNagger();
}

void cMainScene::onPressOption(const kiln::Table& event) {
  auto button = std::dynamic_pointer_cast<kiln::DisplayObject>(event.get("target").asObject());
  if (!button) cDebug::throw_("onPressOption: the event has no button");
  if (!overlayStill()) return;
  cCards::gotoScene(button->fields().get("scene").asText(), "slideUp", 300);
}

void cMainScene::onPressOptionsBack(const kiln::Table&) {
  hideOptionsMenu();
}

}  // namespace vexmap
