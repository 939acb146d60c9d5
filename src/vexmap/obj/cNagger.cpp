#include "vexmap/obj/cNagger.h"

#include "vexmap/lib/cAnimator.h"
#include "vexmap/lib/cClass.h"
#include "vexmap/lib/utility.h"
#include "vexmap/tex/dashtex.h"

namespace vexmap {
namespace {

// Where the bonnet-release button's centre sits on the dashboard (its own units, origin at the
// dashboard's bottom-left corner): over the glovebox near the right end. The nag button stands
// one bonnet-button width to its left and a little higher.
constexpr double kHoodButtonX = 540;
constexpr double kHoodButtonY = -60;
constexpr double kNagButtonLift = 15;

}  // namespace

const cObjParts& cNagger::dash() {
  static const cObjParts parts{.image = "images/vexmap/dashtex.png",
                               .frames = tex::dashtex::getSpriteSheetData,
                               .map = tex::dashtex::placementMap()};
  return parts;
}

cMethod cNagger::classMethod(std::string_view name) {
  static const cMethodTable<cNagger> table{
      {"onNagRequest", &cNagger::onNagRequest},
      {"onHoodReleasePlay", &cNagger::onHoodReleasePlay},
      {"onNagSoundComplete", &cNagger::onNagSoundComplete},
      {"onHoodRelease", &cNagger::onHoodRelease},
      {"onHoodReleased", &cNagger::onHoodReleased},
      {"onFinishedCarAnim", &cNagger::onFinishedCarAnim},
  };
  return table.bind(*this, name);
}

std::shared_ptr<cNagger> cNagger::self() {
  return std::static_pointer_cast<cNagger>(shared_from_this());
}

// ---- building ----

std::shared_ptr<cNagger> cNagger::create() {
  auto nagger = cClass::createGroupInstance<cNagger>();
  nagger->oNagSounds = cNaggerSounds::get();
  nagger->oNagSounds->addListener("onNagSoundComplete", nagger);
  nagger->prv_buildDash();
  nagger->prv_addButtons();
  nagger->prv_placeDash();
  nagger->prv_buildCar();
  nagger->insert(nagger->objs.dash);
  nagger->insert(nagger->objs.car);  // over the dashboard
  nagger->hideCar();
  return nagger;
}

void cNagger::prv_buildDash() {
  objs.dash = cObjMaker::create(dash());
  auto wheel = objs.dash->part("wheel");
  wheel->setReferencePoint(kiln::ReferencePoint::Center);
  accListener = cAccelerometer::keepVertical(wheel);
}

void cNagger::prv_addButtons() {
  auto makeButton = [this](const std::string& image, const char* eventName, const char* id) {
    auto made = cButtonWidget::create(image);
    made->eventName = eventName;
    made->addListener(eventName, self());
    made->setId(id);
    objs.dash->insert(made);
    made->setReferencePoint(kiln::ReferencePoint::Center);
    return made;
  };
  objs.hoodRelease = makeButton(hoodRelease.img, "onHoodRelease", "hoodRelease");
  objs.hoodRelease->setPosition(kHoodButtonX, kHoodButtonY);
  objs.button = makeButton(button, "onNagRequest", "nagButton");
  objs.button->setPosition(kHoodButtonX - objs.hoodRelease->width(), kHoodButtonY - kNagButtonLift);
}

double cNagger::prv_screenBottom() {
  // Below the content's own bottom on a screen taller than the content.
  return utility::Screen().y + utility::Screen().h;
}

void cNagger::prv_placeDash() {
  const cScreen& screen = utility::Screen();
  auto panel = objs.dash->part("dash");
  auto wheel = objs.dash->part("wheel");
  double scale = 1;
  if (panel->width() > screen.w) scale = screen.w / panel->width();
  objs.dash->setScale(scale, scale);
  // The group scales about its origin, the panel's bottom-left corner. Centre the panel itself:
  // the wheel reaching past its left edge would otherwise push it off centre.
  double panelCentre = panel->x() + panel->width() / 2;
  // Only the upper half of the wheel shows: the group's bottom edge lies half a wheel width
  // (on screen) below the screen's bottom edge.
  double bottom = objs.dash->geometry().yMax;
  objs.dash->setPosition(screen.Centre.x - scale * panelCentre,
                         prv_screenBottom() + scale * (wheel->width() / 2 - bottom));
  objs.dashY = objs.dash->y();
}

void cNagger::prv_buildCar() {
  const cScreen& screen = utility::Screen();
  objs.car = cDodge::build();
  objs.car->addListener("onFinishedCarAnim", self());
  utility::scaleWidth(objs.car, (screen.w > screen.h ? sidewaysWidthPct : widthPct) / 100);
  objs.car->setReferencePoint(kiln::ReferencePoint::BottomCenter);
  objs.car->setPosition(screen.Centre.x, prv_screenBottom());
}

// ---- moving the car ----

double cNagger::raisedY() {
  const cScreen& screen = utility::Screen();
  if (screen.w <= screen.h) return screen.Centre.y;
  // Sideways the screen is too short for the car to clear the banner's strip from the middle:
  // it stands in the middle of what lies below the strip.
  return (utility::bannerBottom() + screen.y + screen.h) / 2;
}

void cNagger::showCar(const std::string& eventName) {
  auto& car = objs.car;
  auto& panel = objs.dash;
  car->setReferencePoint(kiln::ReferencePoint::Center);
  auto animator = cAnimator::create();
  animator->eventName = eventName;
  animator->addListener(eventName, self());
  animator->add(car, {.y = prv_screenBottom() + verticalOffset, .isVisible = true},
                cAnimOptions{.isSetup = true});
  animator->add(panel, {.y = panel->y() + verticalOffset, .time = timings.dashdown},
                cAnimOptions{.wait = true});
  animator->add(car, {.y = raisedY(), .time = timings.carup}, cAnimOptions{.wait = true});
  animator->go();
}

void cNagger::hideCar() {
  auto& car = objs.car;
  car->setReferencePoint(kiln::ReferencePoint::Center);
  auto animator = cAnimator::create();
  animator->add(car, {.y = prv_screenBottom(), .time = timings.cardown},
                cAnimOptions{.wait = true});
  animator->add(car, {.isVisible = false}, cAnimOptions{.isSetup = true});
  animator->add(objs.dash, {.y = objs.dashY, .time = timings.dashup}, cAnimOptions{.wait = true});
  animator->go();
}

// ---- the nag ----

void cNagger::onNagRequest() {
  // A press reported after the navigator was paused (tapped just before the overlay came up)
  // is nobody's nag: it neither starts one nor counts towards the advert break.
  // So is one during a bonnet sequence, which owns the car until the bonnet has shut again.
  if (paused || hoodBusy) return;
  notify(kiln::Table{{"name", "onStartedNag"}});
  if (playing) return;
  playing = true;
  rising = true;
  dropped = false;
  objs.button->pause();
  showCar("onHoodReleasePlay");
  oNagSounds->prepare();  // the clips load while the car rises
}

void cNagger::onHoodReleasePlay() {
  rising = false;
  if (dropped) return;  // the overlay came up during the rise: the car waits under it, silent
  oNagSounds->playRandom();
  objs.car->startFlashing();
}

void cNagger::dropNag() {
  pause();
  if (rising) dropped = true;
}

void cNagger::onNagSoundComplete() {
  playing = false;
  if (!paused) objs.button->resume();  // a paused navigator's buttons wait for its resume
  objs.car->stopFlashing();
  hideCar();
  if (paused) return;  // a paused navigator's owner has moved on: it hears no end
  resume();
  notify(kiln::Table{{"name", "onNagComplete"}});
}

// ---- the bonnet ----

void cNagger::onHoodRelease() {
  // One bonnet sequence at a time: a second press would snatch the risen car away.
  if (paused || hoodBusy) return;
  hoodBusy = true;
  showCar("onHoodReleased");
}

void cNagger::onHoodReleased() {
  if (objs.car->paused) {
    // Paused during the rise (another screen came): the bonnet stays shut and the car sinks.
    hoodBusy = false;
    hideCar();
    return;
  }
  objs.car->releaseHood();
}

void cNagger::onFinishedCarAnim(const kiln::Table& event) {
  if (!event.get("isOpen").asBool()) {
    hoodBusy = false;
    hideCar();
  }
  notify(event);
}

void cNagger::closeNagger() {
  objs.car->close();
}

// ---- pausing ----

void cNagger::pause() {
  paused = true;
  oNagSounds->stop();
  cAccelerometer::pause(accListener);
  objs.car->stopFlashing();
  objs.car->pause();
  objs.button->pause();
  objs.hoodRelease->pause();
}

void cNagger::resume() {
  paused = false;
  // A sequence stopped by pause never reports its end; one that rose or played on meanwhile
  // (behind the advert break) still will, and keeps the nag button until it does.
  if (dropped || (!rising && !oNagSounds->playing)) playing = false;
  dropped = false;
  objs.car->resume();
  if (!playing) objs.button->resume();
  objs.hoodRelease->resume();
  cAccelerometer::resume(accListener);
}

}  // namespace vexmap
