// cSpriteTumber: an emitter of tumbling signs (cTumblingSprite), a display group. It makes up to
// `limit` signs of random frames of a sheet, one by one, each within `creationInterval` ms of
// the last, and makes a new one whenever a sign has been removed (it left the screen).
//
// Events: each sign's "onTap" is passed on to the tumbler itself as "onTapped"; `pause` sends
// the tumbler "onPause". A subclass (cRoadSigns) registers itself for both.
//
// Signs are numbered as made: their sprites carry the automation ids `idPrefix`1, 2, ... and
// the count goes on past `limit` as signs are replaced.
//
// Paused, or taken out of the display (removeSelf), the tumbler stops: no sign is made, signs
// stop checking themselves and are no longer removed. `resume` starts it again. It may be
// dropped at any time: its timer is cancelled and no callback left with the engine holds it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kiln/core/scheduler.h"
#include "kiln/display/group.h"
#include "vexmap/lib/cLibEvents.h"
#include "vexmap/lib/cSpriteGenerator.h"
#include "vexmap/widget/cTumblingSprite.h"

namespace kiln {
class Engine;
}

namespace vexmap {

class cSpriteTumber : public kiln::Group, public cEventSource, public cReceiver {
 public:
  static constexpr const char* className = "cSpriteTumber";
  static constexpr int creationInterval = 100;  // ms: the longest wait before the next sign

  // A tumbler over a sheet of `frameCount` frames of `frameWidth` x `frameHeight`, keeping at
  // most `limit` signs; it asks for its first sign at once. A sheet that cannot be cut throws
  // (cSpriteGenerator).
  static std::shared_ptr<cSpriteTumber> create(const std::string& imageFile, int frameWidth,
                                               int frameHeight, int frameCount, int limit);
  ~cSpriteTumber() override;

  // Asks for a sign: a timer of 1..creationInterval ms, unless stopping, full or one is pending.
  void go();
  // Stops making signs and cancels the pending one; sends "onPause".
  void pause();
  // Makes signs again, and the signs on screen check themselves again.
  void resume();
  bool isStopping() const { return stopping || isRemoved(); }
  bool isPending() const { return creationTimer != 0; }

  // Events from the signs.
  void onTap(const kiln::Table& event);
  void removeSprite(const kiln::Table& event);

  const std::vector<std::shared_ptr<cTumblingSprite>>& signs() const { return signs_; }

  // `engine` while it is still the current engine, else none: an object dropped after its
  // engine (or under a newer one) leaves the engine alone.
  static kiln::Engine* ifCurrent(kiln::Engine* engine);

  std::shared_ptr<cSpriteGenerator> generator;
  int limit = 0;
  int howMany = 0;  // live signs, counted when made, uncounted when removed
  int made = 0;     // signs made so far; the next is `idPrefix` made + 1
  bool stopping = false;
  kiln::TimerId creationTimer = 0;  // the pending creation, 0 when none
  std::string idPrefix = "sign";
  // Reduced motion: each new sign starts at rest, without spin or push, and simply falls.
  bool still = false;

 protected:
  // Cuts the sheet and asks for the first sign; create() of a subclass calls it.
  void prv_init(const std::string& imageFile, int frameWidth, int frameHeight, int frameCount,
                int limit);
  cMethod classMethod(std::string_view name) override;
  kiln::Engine* prv_engine() const { return ifCurrent(engine_); }

 private:
  void prv_onCreationTimer();
  void prv_makeSign();
  void prv_cancelCreation();

  std::vector<std::shared_ptr<cTumblingSprite>> signs_;
  kiln::Engine* engine_ = nullptr;
};

}  // namespace vexmap
