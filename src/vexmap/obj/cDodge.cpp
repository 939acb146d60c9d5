/*
 * Assembles the car, then drives its bonnet and lamps through callbacks given by name, which
 * classMethod binds to methods. A bonnet pull passes through open or close to moveBonnet, and the
 * animator's completion event ends in finishMovement, which settles the flags and notifies the
 * listener. The lamps run on two repeating timers whose ids are kept so that stopFlashing can
 * cancel them.
 */
#include "vexmap/obj/cDodge.h"

#include "kiln/engine.h"
#include "vexmap/lib/cAnimator.h"
#include "vexmap/lib/cClass.h"
#include "vexmap/requires/run_state.h"
#include "vexmap/tex/dodge.h"

namespace vexmap {

cDodge::State& cDodge::state() {
  return runState<State>();
}

const cObjParts& cDodge::car() {
  static const cObjParts parts{.image = "images/vexmap/dodge.png",
                               .frames = tex::dodge::getSpriteSheetData,
                               .map = tex::dodge::placementMap()};
  return parts;
}

std::shared_ptr<cDodge> cDodge::build() {
  auto built = cClass::createGroupInstance<cDodge>();
  built->assemble(car().image, car().frames, car().map);
  // Held weakly, so whoever receives the returned pointer decides how long the car lives.
  state().constructedObj_ = built;
  built->objs = {.bonnet = built->part("bonnet"),
                 .l_ind = built->part("l_ind"),
                 .r_ind = built->part("r_ind"),
                 .l_dip = built->part("l_dip"),
                 .r_dip = built->part("r_dip"),
                 .l_main = built->part("l_main"),
                 .r_main = built->part("r_main")};
  // Gives close a valid target even if it is called before any opening.
  built->objs.bonnetY = built->objs.bonnet->y();
  return built;
}

cMethod cDodge::classMethod(std::string_view name) {
  // These keys must match the handler names passed to moveBonnet and startTimer.
  static const cMethodTable<cDodge> table{
      {"onAnimOpened", &cDodge::onAnimOpened},
      {"onAnimClosed", &cDodge::onAnimClosed},
      {"onIndicatorTimer", &cDodge::onIndicatorTimer},
      {"onHeadlightTimer", &cDodge::onHeadlightTimer},
  };
  return table.bind(*this, name);
}

std::shared_ptr<cDodge> cDodge::self() {
  // Works only on a car already owned by a shared_ptr; otherwise shared_from_this throws.
  return std::static_pointer_cast<cDodge>(shared_from_this());
}

// ---- the bonnet ----

void cDodge::releaseHood() {
  if (opening || paused) return;
  opening = true;
  if (isOpen) {
    close();
  } else {
    open();
  }
}

void cDodge::open() {
  // With the bonnet at y 120, 120 is recorded and the target is 120 - 50 = 70; close later returns
  // it to 120.
  objs.bonnetY = objs.bonnet->y();
  moveBonnet(objs.bonnet->y() + hoodRelease.dy, hoodRelease.sound.open, "onAnimOpened");
}

void cDodge::close() {
  moveBonnet(objs.bonnetY, hoodRelease.sound.close, "onAnimClosed");
}

void cDodge::moveBonnet(double y, const std::string& sound, const char* doneEvent) {
  auto animator = cAnimator::create();
  animator->eventName = doneEvent;
  animator->addListener(doneEvent, self());
  animator->add(objs.bonnet, {.y = y, .time = hoodRelease.time},
                cAnimOptions{.wait = true, .sfx = sound});
  animator->go();
}

void cDodge::onAnimOpened(const kiln::Table& event) {
  finishMovement(event, true);
}

void cDodge::onAnimClosed(const kiln::Table& event) {
  finishMovement(event, false);
}

void cDodge::finishMovement(const kiln::Table& event, bool nowOpen) {
  isOpen = nowOpen;
  opening = false;
  // The animator's completion record becomes the car's event.
  kiln::Table record = event;
  record.set("isOpen", nowOpen);
  // Replaces any name the copied record carried, so the listener hears the car's event and not the
  // animator's.
  record.set("name", animEventName);
  notify(record);
}

// ---- the lamps ----

kiln::TimerId cDodge::startTimer(const Lamps& lamps, const char* handler) {
  // Weak: the car's own timers must not keep it alive.
  auto tick = cLibEvents::makeWeakEventClosure(self(), handler).timer();
  return kiln::Engine::current().timers().every(lamps.delay, tick);
}

void cDodge::startFlashing() {
  // Cancels a running pair first; otherwise their ids would be overwritten and those timers could
  // no longer be stopped.
  stopFlashing();
  indicators.timer = startTimer(indicators, "onIndicatorTimer");
  headlights.timer = startTimer(headlights, "onHeadlightTimer");
}

void cDodge::stopFlashing() {
  auto& timers = kiln::Engine::current().timers();
  for (Lamps* lamps : {&indicators, &headlights}) {
    if (lamps->timer) timers.cancel(lamps->timer);
    // Zero marks no timer, so a repeated stop cancels nothing twice.
    lamps->timer = 0;
  }
  lightsOff();
}

void cDodge::onIndicatorTimer() {
  // Flips 0 to 1 and back, so a full blink takes two ticks, 1000 ms.
  indicators.state = 1 - indicators.state;
  bool lit = indicators.state == 1;
  objs.l_ind->setVisible(lit);
  objs.r_ind->setVisible(lit);
}

void cDodge::onHeadlightTimer() {
  headlights.state = 1 - headlights.state;
  // From phase 0 the first tick, at 300 ms, lights the dipped pair and the second, at 600 ms, the
  // main beams.
  bool dipped = headlights.state == 1;
  objs.l_dip->setVisible(dipped);
  objs.r_dip->setVisible(dipped);
  objs.l_main->setVisible(!dipped);
  objs.r_main->setVisible(!dipped);
}

void cDodge::lightsOff() {
  for (const auto& lamp :
       {objs.l_ind, objs.r_ind, objs.l_dip, objs.r_dip, objs.l_main, objs.r_main})
    lamp->setVisible(false);
}

// ---- pausing ----

void cDodge::pause() {
  // Blocks further bonnet pulls but leaves a movement already under way to finish. Resuming only
  // lifts the block; the lamps stay dark until startFlashing is called.
  paused = true;
  stopFlashing();
}

void cDodge::resume() {
  paused = false;
}

}  // namespace vexmap
