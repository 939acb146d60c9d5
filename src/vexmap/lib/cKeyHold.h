// A screen's hold on the hardware keys: taken in its enter hook and let go in its exit hook, so
// that only the screen showing answers them. The screen is held weakly: a key that comes after
// it has gone reaches nobody.
#pragma once

#include <memory>

#include "kiln/device/runtime_events.h"
#include "kiln/engine.h"

namespace vexmap {

class cKeyHold {
 public:
  // Every key event goes to `scene->key(event)`, which answers whether it handled it.
  template <class Scene>
  void take(const std::shared_ptr<Scene>& scene) {
    std::weak_ptr<Scene> self = scene;
    id_ = kiln::Engine::current().events().onKey([self](const kiln::KeyEvent& event) {
      auto held = self.lock();
      return held && held->key(event);
    });
  }
  void release() {
    if (id_) kiln::Engine::current().events().remove(id_);
    id_ = 0;
  }

 private:
  kiln::ListenerId id_ = 0;
};

}  // namespace vexmap
