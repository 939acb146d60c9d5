/*
 * Keeps a stack of named layer groups and turns touch phases into events for the objects in them.
 * A phase goes from touch() to the focus holder, or through dispatchAt() down the list that
 * hitList() gathers with collect(). Per touch id, active_ holds the start point, whether the
 * finger strayed and the generation, and focus_ a weak reference to one object. Phases of an id
 * that has not begun are ignored.
 */
#include "kiln/display/stage.h"

#include <cmath>
#include <functional>
#include <stdexcept>

namespace kiln {

Stage::Stage(double width, double height, double deviceWidth, double deviceHeight)
    : layers_(std::make_shared<Group>()),
      width_(width),
      height_(height),
      fit_(fitContent(width, height, deviceWidth, deviceHeight)) {
  root_ = addLayer(kSceneLayer, kSceneZ);
}

GroupRef Stage::addLayer(const std::string& name, int z) {
  for (const auto& l : order_) {
    if (l.name != name) continue;
    if (l.z != z)
      throw std::logic_error("stage layer \"" + name + "\" exists at z " + std::to_string(l.z) +
                             ", not " + std::to_string(z));
    return l.group;
  }
  // Above every layer of the same or a lower z.
  std::size_t at = 0;
  while (at < order_.size() && order_[at].z <= z) ++at;
  auto group = std::make_shared<Group>();
  // One index serves both order_ and the children of layers_, which keeps the two in step: with
  // layers at z 0, 100 and 200, another at 100 goes in at index 2.
  order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(at), {name, z, group});
  layers_->insertAt(at, group);
  return group;
}

GroupRef Stage::layer(const std::string& name) const {
  for (const auto& l : order_)
    if (l.name == name) return l.group;
  return nullptr;
}

void Stage::collect(const DisplayObjectRef& node, Point p, std::vector<DisplayObjectRef>& out,
                    bool& hit) const {
  hit = false;
  // Lets a hidden object through when it is hit-testable, so an invisible touch area can still be
  // hit.
  if (!node->isVisible() && !node->isHitTestable()) return;
  if (node->type() == ObjectType::Group) {
    const auto& kids = static_cast<const Group&>(*node).children();
    // A hidden group hides its children from touches too.
    if (!node->isVisible()) return;
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
      bool childHit = false;
      collect(*it, p, out, childHit);
      hit = hit || childHit;
    }
    if (hit) out.push_back(node);
    return;
  }
  if (node->hitsPoint(p)) {
    hit = true;
    out.push_back(node);
  }
}

std::vector<DisplayObjectRef> Stage::hitList(Point p) const {
  std::vector<DisplayObjectRef> out;
  bool hit = false;
  collect(layers_, p, out, hit);
  return out;
}

bool Stage::dispatchAt(TouchEvent& event) const {
  // Listeners may change the tree: the list is taken before any is called.
  for (const auto& object : hitList({event.x, event.y})) {
    // An earlier listener in this loop may have removed the object: the list keeps it alive, but
    // it gets no event. The scene layer is exempt.
    if (object->isRemoved() && object != root_) continue;
    if (object->dispatch(event)) return true;
  }
  return false;
}

void Stage::touch(const std::string& phase, double x, double y, double time,
                  std::uint64_t touchId) {
  if (phase == "began") active_[touchId] = {x, y, false, generation_};
  auto it = active_.find(touchId);
  if (it == active_.end()) return;  // a touch that never began
  Active state = it->second;
  // The flag sticks: a finger that strays 11 units and comes back makes no tap, while exactly 10
  // still counts. It is set on the map entry, not on the copy in `state`, so the tap test below
  // reads the entry.
  if (std::hypot(x - state.xStart, y - state.yStart) > kTapSlop) it->second.moved = true;
  bool ends = phase == "ended" || phase == "cancelled";
  // A touch from before the latest change of what is shown finds nothing new under it.
  bool stale = state.generation != generation_;
  bool isTap = phase == "ended" && !it->second.moved;
  // Erased before any listener runs; only the copy is used from here on, so a listener that calls
  // touch() itself cannot invalidate it.
  if (ends) active_.erase(it);

  TouchEvent event{.name = "touch",
                   .phase = phase,
                   .x = x,
                   .y = y,
                   .xStart = state.xStart,
                   .yStart = state.yStart,
                   .time = time,
                   .touchId = touchId,
                   .target = nullptr};
  // Looked up anew at each phase: an object that takes the focus during "began" gets the next
  // phase alone, and one since destroyed yields null.
  DisplayObjectRef focused = focus(touchId);
  if (focused) {
    focused->dispatch(event);
  } else if (!stale) {
    dispatchAt(event);
  }
  // Done after the dispatch, so that the holder hears the end and the next touch with this id
  // starts without a focus.
  if (ends) focus_.erase(touchId);

  // Checked again: the touch's own end may have changed the screen (a button acting on release).
  if (isTap && state.generation == generation_) {
    TouchEvent tapEvent{.name = "tap",
                        .phase = "ended",
                        .x = x,
                        .y = y,
                        .xStart = state.xStart,
                        .yStart = state.yStart,
                        .time = time,
                        .numTaps = 1,
                        .touchId = touchId,
                        .target = nullptr};
    // The tap goes by hit testing even when a focus holder took the touch.
    dispatchAt(tapEvent);
  }
}

void Stage::tap(double x, double y, double time) {
  touch("began", x, y, time);
  touch("ended", x, y, time);
}

void Stage::setFocus(const DisplayObjectRef& object, std::uint64_t touchId) {
  if (object)
    focus_[touchId] = object;
  else
    focus_.erase(touchId);
}

DisplayObjectRef Stage::focus(std::uint64_t touchId) const {
  auto it = focus_.find(touchId);
  return it == focus_.end() ? nullptr : it->second.lock();
}

DisplayObjectRef Stage::findById(const std::string& id) const {
  // Walk topmost first: the last drawn is the first found.
  DisplayObjectRef found;
  std::function<bool(const DisplayObjectRef&)> visit = [&](const DisplayObjectRef& node) {
    if (!node->isVisible()) return false;
    if (node->type() == ObjectType::Group) {
      const auto& kids = static_cast<const Group&>(*node).children();
      for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        if (visit(*it)) return true;
    }
    // Groups get here too, after their children: of a group and its child with the same id, the
    // child is found.
    if (node->id() == id) {
      found = node;
      return true;
    }
    return false;
  };
  visit(layers_);
  return found;
}

}  // namespace kiln
