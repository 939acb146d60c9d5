/*
 * Registers and removes one engine tilt listener per handler; listener_ holds its id and doubles
 * as the attached flag, so a repeated pause or resume does nothing.
 */
#include "vexmap/lib/cAccelerometer.h"

#include "kiln/engine.h"
#include "vexmap/lib/utility.h"

namespace vexmap {

cAccelerometer::HandlerRef cAccelerometer::keepVertical(const kiln::DisplayObjectRef& obj) {
  auto handler = std::make_shared<Handler>(obj);
  resume(handler);
  return handler;
}

void cAccelerometer::pause(const HandlerRef& handler) {
  if (!handler || !handler->attached()) return;
  kiln::Engine::current().events().remove(handler->listener_);
  handler->listener_ = 0;
}

void cAccelerometer::resume(const HandlerRef& handler) {
  if (!handler || handler->attached()) return;
  // The callback holds the object, not the handler, so dropping a handler leaves its listener
  // registered; pause removes it.
  std::weak_ptr<kiln::DisplayObject> target = handler->target_;
  handler->listener_ =
      kiln::Engine::current().events().onAccelerometer([target](const kiln::AccelerometerEvent& e) {
        if (auto object = target.lock())
          object->setRotation(utility::getAngle(e.xGravity, e.yGravity));
      });
}

}  // namespace vexmap
