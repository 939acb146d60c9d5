/*
 * Keeps the child list and the parent links of the display tree in step. Insertion detaches a
 * child from its old parent before adding it here, and removal goes through removeAt, so the
 * vector that owns a child and the child's weak link back change together. Boxes and removal marks
 * are worked out by recursion through the children.
 */
#include "kiln/display/group.h"

#include <algorithm>

namespace kiln {

void Group::insert(const DisplayObjectRef& child) {
  insertAt(children_.size(), child);
}

void Group::insertAt(std::size_t position, const DisplayObjectRef& child) {
  if (!child || child.get() == this) return;
  // A group may not become its own descendant.
  for (auto p = std::static_pointer_cast<DisplayObject>(shared_from_this()); p; p = p->parent())
    if (p == child) return;
  DisplayObjectRef keep = child;  // the old parent may hold the last reference
  if (auto old = child->parent()) {
    if (old.get() == this) {
      // Taking out a child that sits below the target shifts the target down by one: in A, B, C,
      // moving A to 2 makes the position 1, and the result is B, A, C.
      auto at = indexOf(child.get());
      if (at && *at < position) --position;
    }
    old->remove(child);
  }
  position = std::min(position, children_.size());
  children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(position), keep);
  keep->parent_ = std::static_pointer_cast<Group>(shared_from_this());
  keep->removed_ = false;
  markDisplayChanged();
}

bool Group::remove(const DisplayObjectRef& child) {
  auto at = indexOf(child.get());
  if (!at) return false;
  removeAt(*at);
  return true;
}

DisplayObjectRef Group::removeAt(std::size_t position) {
  if (position >= children_.size()) return nullptr;
  // Copied before the erase, which could otherwise drop the last reference while parent_ still has
  // to be reset.
  DisplayObjectRef child = children_[position];
  children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(position));
  child->parent_.reset();
  markDisplayChanged();
  return child;
}

std::optional<std::size_t> Group::indexOf(const DisplayObject* child) const {
  for (std::size_t i = 0; i < children_.size(); ++i)
    if (children_[i].get() == child) return i;
  return std::nullopt;
}

Bounds Group::geometry() const {
  Bounds out;
  for (const auto& c : children_) out.add(c->localMatrix().apply(c->geometry()));
  return out;
}

Bounds Group::contentBounds() const {
  Bounds out;
  for (const auto& c : children_) out.add(c->contentBounds());
  return out;
}

void Group::markRemoved() {
  DisplayObject::markRemoved();
  for (const auto& c : children_) c->markRemoved();
}

}  // namespace kiln
