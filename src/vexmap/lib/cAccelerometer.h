// cAccelerometer: keeps a display object upright from the tilt sensor. Each reading turns the
// object at once to utility::getAngle(xGravity, yGravity): 360 (level) with the device upright.
#pragma once

#include <cstdint>
#include <memory>

#include "kiln/display/display_object.h"

namespace vexmap {

class cAccelerometer {
 public:
  // One object's tilt handler. It holds the object weakly: the object's owner decides how long
  // it lives, and a handler whose object has gone does nothing.
  class Handler {
   public:
    explicit Handler(const kiln::DisplayObjectRef& target) : target_(target) {}
    bool attached() const { return listener_ != 0; }

   private:
    friend class cAccelerometer;
    std::weak_ptr<kiln::DisplayObject> target_;
    std::uint64_t listener_ = 0;  // the engine's listener id while attached
  };
  using HandlerRef = std::shared_ptr<Handler>;

  // Attaches a handler that keeps `obj` upright, and answers it.
  static HandlerRef keepVertical(const kiln::DisplayObjectRef& obj);
  // Detaches the handler: the object no longer follows the tilt.
  static void pause(const HandlerRef& handler);
  // Attaches it again; a handler that is attached stays attached once.
  static void resume(const HandlerRef& handler);
};

}  // namespace vexmap
