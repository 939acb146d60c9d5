#include "vexmap/widget/cTumblingSprite.h"

#include <algorithm>
#include <random>

#include "kiln/engine.h"
#include "vexmap/lib/cClass.h"
#include "vexmap/lib/cDebug.h"
#include "vexmap/lib/utility.h"
#include "vexmap/widget/cSpriteTumber.h"

namespace vexmap {
namespace {

// A whole number from 1 to n, each with equal chance (1 when n is below 1: a screen not yet
// measured has no size).
int randomWhole(int n) {
  std::uniform_int_distribution<int> pick(1, std::max(1, n));
  return pick(utility::random());
}

}  // namespace

std::shared_ptr<cTumblingSprite> cTumblingSprite::create(
    const std::shared_ptr<kiln::Sprite>& sprite, const std::shared_ptr<cSpriteTumber>& owner) {
  if (!sprite) cDebug::throw_("cTumblingSprite: missing sprite");
  auto sign = cClass::createInstance<cTumblingSprite>();
  sign->sprite = sprite;
  sign->owner_ = owner;
  sign->engine_ = &kiln::Engine::current();
  sign->prv_start();
  return sign;
}

cTumblingSprite::~cTumblingSprite() {
  // Callbacks hold the sign weakly; unsubscribing is tidiness, and only on its own engine.
  if (kiln::Engine* engine = prv_engine()) {
    if (frameListener_ != 0) engine->loop().removeFrameListener(frameListener_);
    if (removal_ != 0) engine->timers().cancel(removal_);
  }
}

cMethod cTumblingSprite::classMethod(std::string_view name) {
  static const cMethodTable<cTumblingSprite> table{{"onTap", &cTumblingSprite::onTap}};
  return table.bind(*this, name);
}

void cTumblingSprite::prv_start() {
  const cScreen& screen = utility::Screen();
  // Anywhere on the screen, which starts above and left of the content on a taller or wider one.
  sprite->setPosition(screen.x + randomWhole(static_cast<int>(screen.w)),
                      screen.y + randomWhole(static_cast<int>(screen.h)));
  sprite->setRotation(randomWhole(359));
  auto& physics = engine_->physics();
  auto owner = owner_.lock();
  // A still sign starts at rest and never turns, not even when another sign knocks it.
  const bool still = owner && owner->still;
  if (physics.addBody(sprite, kiln::BodyDef{.fixedRotation = still}) && !still) {
    physics.setAngularVelocity(*sprite, randomWhole(maxAngularVelocity));
    physics.setLinearVelocity(*sprite, randomWhole(maxNudge) - maxNudge / 2,
                              randomWhole(maxNudge) - maxNudge / 2);
  }
  draggable = cDraggable::create(sprite);
  std::weak_ptr<cReceiver> weak = shared_from_this();
  sprite->addEventListener("tap", cLibEvents::makeWeakEventClosure(weak, "onTap").touch());
  startChecking();
}

void cTumblingSprite::startChecking() {
  kiln::Engine* engine = prv_engine();
  if (isChecking() || !sprite || !engine) return;
  std::weak_ptr<cTumblingSprite> weak = shared_from_this();
  frameListener_ = engine->loop().addFrameListener([weak](const kiln::FrameInfo&) {
    if (auto sign = weak.lock()) sign->check();
  });
}

void cTumblingSprite::stopChecking() {
  if (!isChecking()) return;
  if (kiln::Engine* engine = prv_engine()) engine->loop().removeFrameListener(frameListener_);
  frameListener_ = 0;
}

void cTumblingSprite::check() {
  if (!sprite) return stopChecking();
  if (prv_stopping()) {
    cDebug::print(DEBUG__EXTRA_DEBUG, "killing tumbling sprite");
    return stopChecking();
  }
  if (!utility::isOffScreen(sprite)) return;
  stopChecking();
  kiln::Engine* engine = prv_engine();
  if (removal_ != 0 || !engine) return;
  std::weak_ptr<cTumblingSprite> weak = shared_from_this();
  removal_ = engine->timers().defer([weak] {
    if (auto sign = weak.lock()) {
      sign->removal_ = 0;
      sign->removeSprite();
    }
  });
}

void cTumblingSprite::removeSprite() {
  if (prv_stopping() || !sprite) return;
  // A sign carried off the screen goes from under the finger: the lift must not bring it back.
  if (draggable) draggable->letGo();
  if (kiln::Engine* engine = prv_engine()) engine->physics().removeBody(*sprite);
  sprite->removeSelf();
  sprite.reset();
  notify(kiln::Table{
      {"name", "removeSprite"},
      {"target", kiln::Value(std::static_pointer_cast<kiln::Object>(shared_from_this()))}});
}

bool cTumblingSprite::onTap() {
  notify(kiln::Table{
      {"name", "onTap"},
      {"target", kiln::Value(std::static_pointer_cast<kiln::Object>(shared_from_this()))}});
  return false;
}

bool cTumblingSprite::prv_stopping() const {
  auto owner = owner_.lock();
  return !owner || owner->isStopping();
}

kiln::Engine* cTumblingSprite::prv_engine() const {
  return cSpriteTumber::ifCurrent(engine_);
}

}  // namespace vexmap
