// cTumblingSprite: one sign of a tumbler (cSpriteTumber). It puts its sprite at a random place
// and turn, gives it a dynamic body with a random spin and push (none when its tumbler is
// `still`), lets the finger hold and drop
// it (cDraggable: the body is taken away while held, a new one at rest comes back), and checks
// itself every frame.
//
// Each frame: while the tumbler is stopping (paused, or taken out of the display), the sign stops
// checking itself ("killing tumbling sprite"). A sign off the screen (utility::isOffScreen) stops
// checking and is removed on the next tick: body and sprite go, and it sends "removeSprite" with
// itself as `target`. A tap on the sprite sends "onTap" and goes on to objects beneath.
//
// The tumbler owns its signs; a sign holds its tumbler weakly, and every callback it leaves
// with the engine (frame check, removal timer, tap and touch listeners) holds it weakly too.
#pragma once

#include <memory>
#include <string_view>

#include "kiln/core/listener_list.h"
#include "kiln/core/object.h"
#include "kiln/core/scheduler.h"
#include "kiln/display/image.h"
#include "vexmap/lib/cDraggable.h"
#include "vexmap/lib/cLibEvents.h"

namespace kiln {
class Engine;
}

namespace vexmap {

class cSpriteTumber;

class cTumblingSprite : public kiln::Object,
                        public cEventSource,
                        public cReceiver,
                        public std::enable_shared_from_this<cTumblingSprite> {
 public:
  static constexpr const char* className = "cTumblingSprite";
  static constexpr int maxAngularVelocity = 100;  // degrees per second, always clockwise
  static constexpr int maxNudge = 300;            // each velocity component: 1..maxNudge less half

  // Makes `sprite`, already inserted in `owner`, a tumbling sign and starts its checks.
  static std::shared_ptr<cTumblingSprite> create(const std::shared_ptr<kiln::Sprite>& sprite,
                                                 const std::shared_ptr<cSpriteTumber>& owner);
  ~cTumblingSprite() override;

  // The per-frame check, and its subscription.
  void check();
  void startChecking();
  void stopChecking();
  bool isChecking() const { return frameListener_ != 0; }

  // Takes the body and the sprite away and sends "removeSprite"; nothing while the tumbler is
  // stopping (the sign stays where it is).
  void removeSprite();
  // The sprite's tap listener: sends "onTap". Answers false: the tap goes on.
  bool onTap();

  std::shared_ptr<kiln::Sprite> sprite;  // none once removed
  std::shared_ptr<cDraggable> draggable;

 protected:
  cMethod classMethod(std::string_view name) override;

 private:
  void prv_start();
  bool prv_stopping() const;
  // The engine this sign was made on, while it is still the current one.
  kiln::Engine* prv_engine() const;

  std::weak_ptr<cSpriteTumber> owner_;
  kiln::Engine* engine_ = nullptr;
  kiln::ListenerId frameListener_ = 0;
  kiln::TimerId removal_ = 0;
};

}  // namespace vexmap
