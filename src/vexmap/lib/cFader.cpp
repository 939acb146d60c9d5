/*
 * Blinks a display object by chaining tweens: create starts a fade to 0, and each completion
 * starts the next one, until stop cancels the tween whose id is in `tween_`.
 */
#include "vexmap/lib/cFader.h"

#include "kiln/engine.h"
#include "vexmap/lib/cClass.h"

namespace vexmap {

std::shared_ptr<cFader> cFader::create(kiln::DisplayObjectRef image, double interval) {
  auto fader = cClass::createInstance<cFader>(std::move(image), interval);
  fader->stopped_ = false;
  fader->fadeTo(0);
  return fader;
}

void cFader::fadeTo(double alpha) {
  // The tween holds the fader weakly: a fader its owner dropped stops with the next fade.
  std::weak_ptr<cFader> weak = weak_from_this();
  kiln::TweenParams params{.to = {.alpha = alpha},
                           .time = interval_,
                           .delay = 0,
                           .onComplete = [weak](const kiln::DisplayObjectRef&) {
                             if (auto self = weak.lock()) self->onComplete();
                           }};
  tween_ = kiln::Engine::current().transitions().to(image_, std::move(params));
}

void cFader::onComplete() {
  // The finished tween's id is dropped first, so stop never cancels a tween that has already
  // ended.
  tween_ = 0;
  if (stopped_) return;
  // After reaching 0 the next fade goes to 1; from any other opacity it goes to 0.
  fadeTo(image_->alpha() == 0 ? 1 : 0);
}

void cFader::stop() {
  stopped_ = true;
  if (tween_) kiln::Engine::current().transitions().cancel(tween_);
  tween_ = 0;
}

}  // namespace vexmap
