/*
 * Runs queued steps on display objects, with optional sounds. add queues a step, go starts the
 * loop in prv_doNext, and execute launches a tween whose end comes back through
 * onTransitionComplete into prv_doNext. A step that is not waited for reports back as soon as it
 * is launched, so the next one starts beside it. The queue serves one run: it is dropped on
 * completion or cancel, and steps must be added before that.
 */
#include "vexmap/lib/cAnimator.h"

#include "kiln/engine.h"
#include "vexmap/lib/cDebug.h"

namespace vexmap {
namespace {

// The queue holds steps as values: a step wrapped as an engine object.
struct QueuedStep : kiln::Object {
  explicit QueuedStep(std::shared_ptr<cAnimatorItem> item) : item(std::move(item)) {}
  std::shared_ptr<cAnimatorItem> item;
};

// isVisible is left out because it is not tweened: applyAll sets it at once, and prv_execute when
// the tween ends.
kiln::TweenTargets targetsOf(const cAnimProps& p) {
  return {.x = p.x,
          .y = p.y,
          .xScale = p.xScale,
          .yScale = p.yScale,
          .rotation = p.rotation,
          .alpha = p.alpha,
          .width = p.width,
          .height = p.height};
}

}  // namespace

// ---- cAnimatorItem ----

cAnimatorItem::cAnimatorItem(const std::shared_ptr<cAnimator>& animator, kiln::DisplayObjectRef obj,
                             cAnimProps state, const cAnimOptions& options, int serialNo)
    : animator_(animator),
      obj_(std::move(obj)),
      state_(state),
      wait_(options.wait),
      waitSFX_(options.waitSFX && !options.sfx.empty()),  // a step without a sound waits for none
      isSetup_(options.isSetup),
      sfx_(options.sfx),
      serialNo_(serialNo) {}

void cAnimatorItem::applyAll() const {
  kiln::TweenTargets t = targetsOf(state_);
  for (auto p : {kiln::Property::X, kiln::Property::Y, kiln::Property::XScale,
                 kiln::Property::YScale, kiln::Property::Rotation, kiln::Property::Alpha,
                 kiln::Property::Width, kiln::Property::Height}) {
    if (auto v = t[p]) obj_->set(p, *v);
  }
  if (state_.isVisible) obj_->setVisible(*state_.isVisible);
}

void cAnimatorItem::execute() {
  if (launched_) cDebug::throw_("CAI - allready executing");
  launched_ = true;
  // Set before the sound starts, so a sound that ends early cannot report for the step while its
  // tween is still to come.
  inTransition_ = true;
  cDebug::print(DEBUG__EXTRA_DEBUG, "CAI executing anim: ", serialNo_);
  if (auto animator = animator_.lock()) prv_execute(animator);
}

void cAnimatorItem::prv_execute(const std::shared_ptr<cAnimator>& animator) {
  auto self = shared_from_this();
  // Pending callbacks hold the step and its animator, so a sequence nobody else keeps lives
  // until its steps are done.
  if (!sfx_.empty()) {
    cDebug::print(DEBUG__DEBUG, "CAI playing sound");
    std::optional<cListener> onEnd;
    if (waitSFX_) {
      SFXEnded_ = false;
      // Waiting for the sound implies waiting for the step: prv_doNext reads this through wait(),
      // and the launch below then does not report back.
      wait_ = true;
      onEnd = cListener([self, animator](const kiln::Table&) { self->onSfxEnd(); });
    }
    auto player = cSoundPlayer::play({sfx_}, onEnd);
    sndplayer_ = player;
    animator->keepPlayer(player);
  }
  kiln::TweenParams params{.to = targetsOf(state_),
                           .time = state_.time,
                           .delay = 0,
                           .onComplete = [self, animator](const kiln::DisplayObjectRef&) {
                             if (self->state_.isVisible)
                               self->obj_->setVisible(*self->state_.isVisible);
                             self->onComplete();
                           }};
  kiln::Engine::current().transitions().to(obj_, std::move(params));
  if (!wait_) nextItem();
}

void cAnimatorItem::onComplete() {
  cDebug::print(DEBUG__EXTRA_DEBUG, "CAI completed anim: ", serialNo_);
  inTransition_ = false;
  if (!wait_) return;  // it reported back when it was launched
  // Tween and sound may end in either order. The first to end finds the other unfinished and
  // returns; the second reports, so the tally is reduced once.
  if (waitSFX_ && !SFXEnded_) return;
  nextItem();
}

void cAnimatorItem::onSfxEnd() {
  cDebug::print(DEBUG__EXTRA_DEBUG, "CAI completed sound: ", serialNo_);
  SFXEnded_ = true;
  if (wait_ && !inTransition_) nextItem();
}

void cAnimatorItem::nextItem() {
  if (auto animator = animator_.lock()) animator->onTransitionComplete(serialNo_);
}

// ---- cAnimator ----

std::shared_ptr<cAnimator> cAnimator::create() {
  return cClass::createInstance<cAnimator>();
}

int cAnimator::add(const kiln::DisplayObjectRef& obj, const cAnimProps& state,
                   const std::optional<cAnimOptions>& options) {
  if (!options) cDebug::throw_("no options cAnimator.add called instead of cAnimator:add");
  if (!obj) cDebug::throw_("cAnimator - attempt to add empty object");
  if (!state.time) cDebug::printOnce(DEBUG__WARN, "cAnimator:add no time set - using default");
  // Serials start at 1, so a launched step makes the tally non-zero.
  int serial = ++animSerialNo_;
  auto item = std::make_shared<cAnimatorItem>(shared_from_this(), obj, state, *options, serial);
  commands_->push(kiln::Value(std::make_shared<QueuedStep>(item)));
  return serial;
}

void cAnimator::go() {
  if (!commands_ || commands_->empty()) {
    cDebug::print(DEBUG__ERROR, "no transitions to animate");
    return;
  }
  completed_ = false;
  animCounter_ = 0;
  prv_doNext();
}

void cAnimator::prv_doNext() {
  if (cancelled_) return;  // a step still in flight reports back to nobody
  while (true) {
    if (completed_) cDebug::throw_("Animator executing after completed !!!");
    // With steps 1 (not waited for) and 2 (waited for), launching 1 takes the tally to 1 and its
    // report back to 0. Launching 2 makes it 2, and the sequence goes on when 2's report brings 0
    // again.
    if (previousItem_ && previousItem_->wait() && animCounter_ != 0) return;
    auto queued = commands_ ? commands_->pop().as<QueuedStep>() : nullptr;
    previousItem_ = queued ? queued->item : nullptr;
    if (!previousItem_) {
      cDebug::print(DEBUG__DEBUG, "about to notify complete: inflight ", animCounter_);
      // Steps that were not waited for may still be tweening here, as they left the tally at
      // launch.
      prv_notifyComplete();
      return;
    }
    if (previousItem_->isSetup()) {
      previousItem_->obj()->setVisible(true);
      previousItem_->applyAll();
      continue;  // the next step is taken at once
    }
    animCounter_ += previousItem_->serialNo();
    // A step that is not waited for re-enters prv_doNext inside this call and replaces
    // previousItem_, so nothing after it may rely on that field.
    previousItem_->execute();
    return;
  }
}

void cAnimator::onTransitionComplete(int serialNo) {
  cDebug::print(DEBUG__DEBUG, "cAnimator: completed anim serial:", serialNo);
  animCounter_ -= serialNo;
  prv_doNext();
}

void cAnimator::prv_notifyComplete() {
  if (completed_) cDebug::throw_("Animator completed more than once!!!");
  // Flag and queue are settled before the listeners run, so a go() from one of them only logs.
  completed_ = true;
  commands_.reset();
  notify(kiln::Table{{"name", eventName.get()}});
}

void cAnimator::cancel() {
  // Tweens in flight are left to run; their reports reach prv_doNext, which returns on this flag.
  cancelled_ = true;
  completed_ = true;
  commands_.reset();
  stopSounds();
}

void cAnimator::stopSounds() {
  for (const auto& weak : players_)
    if (auto player = weak.lock(); player && player->channel() != 0) player->stop();
}

}  // namespace vexmap
