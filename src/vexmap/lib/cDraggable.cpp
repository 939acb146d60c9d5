#include "vexmap/lib/cDraggable.h"

#include "kiln/engine.h"
#include "vexmap/lib/cDebug.h"
#include "vexmap/requires/run_state.h"

namespace vexmap {
namespace {

std::uint64_t touchIdOf(const kiln::Table& event) {
  return static_cast<std::uint64_t>(event.get("id").asNumber());
}

}  // namespace

cDraggable::State& cDraggable::state() {
  return runState<State>();
}

std::shared_ptr<cDraggable> cDraggable::create(const kiln::DisplayObjectRef& thing) {
  if (!thing) cDebug::throw_("cDraggable: missing display object");
  auto handler = std::make_shared<cDraggable>();
  handler->thing = thing;
  // The object's listener holds the handler: it lives as long as the object.
  thing->addEventListener("touch", cLibEvents::makeEventClosure(handler, "touch").touch());
  return handler;
}

void cDraggable::letGo() {
  removed = false;
  if (state().dragObj.lock().get() == this) state().dragObj.reset();
}

cMethod cDraggable::classMethod(std::string_view name) {
  static const cMethodTable<cDraggable> table{{"touch", &cDraggable::touch}};
  return table.bind(*this, name);
}

bool cDraggable::touch(const kiln::Table& event) {
  const std::string phase = event.get("phase").asText();
  if (phase == "began") {
    if (usePhysics && !removed) prv_suspendBody();
    if (auto object = thing.lock()) {
      x1 = object->x();
      y1 = object->y();
      // A quick flick leaves the object behind at once: the rest of the touch must still come.
      kiln::Engine::current().stage().setFocus(object, touchIdOf(event));
    }
    state().dragObj = shared_from_this();
    auto& held = state().held[touchIdOf(event)];
    double began = event.get("time").asNumber();
    if (held.began != began) held = {began, {}};
    held.handlers.push_back(weak_from_this());
  } else if (phase == "moved") {
    auto current = state().dragObj.lock();
    auto object = current ? current->thing.lock() : nullptr;
    if (object) {
      // The current drag's own settings decide, whichever handler the finger is over now.
      if (current->scrollX)
        object->setX(event.get("x").asNumber() - event.get("xStart").asNumber() + current->x1);
      if (current->scrollY)
        object->setY(event.get("y").asNumber() - event.get("yStart").asNumber() + current->y1);
    }
  } else if (phase == "ended" || phase == "cancelled") {
    // The touch may end over another object: the drag that began it gets its body back.
    auto current = state().dragObj.lock();
    if (current) current->prv_restoreBody();
    if (current.get() != this) prv_restoreBody();
    state().dragObj.reset();
    prv_notify(event);
    prv_endOthers(event);
    return false;
  }
  prv_notify(event);
  return false;
}

void cDraggable::prv_notify(const kiln::Table& event) {
  kiln::Table record = event;
  record.set("name", "onDrag");
  record.set("source", kiln::Value(std::static_pointer_cast<kiln::Object>(shared_from_this())));
  notify(kiln::Value(record));
}

void cDraggable::prv_endOthers(const kiln::Table& event) {
  auto& held = state().held;
  auto it = held.find(touchIdOf(event));
  if (it == held.end()) return;
  std::vector<std::weak_ptr<cDraggable>> others = std::move(it->second.handlers);
  held.erase(it);
  for (const auto& weak : others) {
    auto other = weak.lock();
    if (!other || other.get() == this) continue;
    other->prv_restoreBody();
    other->prv_notify(event);
  }
}

void cDraggable::prv_suspendBody() {
  auto object = thing.lock();
  if (!object) return;
  // Only a body that was there is given back at the end.
  removed = kiln::Engine::current().physics().removeBody(*object);
}

void cDraggable::prv_restoreBody() {
  if (!usePhysics || !removed) return;
  removed = false;
  auto object = thing.lock();
  // An object taken off the display while held has nowhere to fall.
  if (object && !object->isRemoved()) kiln::Engine::current().physics().addBody(object);
}

}  // namespace vexmap
