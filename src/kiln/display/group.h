// A display group: an object whose children are drawn in order, each above the ones before it.
#pragma once

#include <vector>

#include "kiln/display/display_object.h"

namespace kiln {

class Group : public DisplayObject {
 public:
  Group() : DisplayObject(ObjectType::Group) {}

  // Puts `child` on top (or at `position`, 0 = bottom; past the end = top). A child that has a
  // parent is moved, not copied.
  void insert(const DisplayObjectRef& child);
  void insertAt(std::size_t position, const DisplayObjectRef& child);
  // Takes a child out; false when it is not a child of this group.
  bool remove(const DisplayObjectRef& child);
  DisplayObjectRef removeAt(std::size_t position);

  std::size_t numChildren() const { return children_.size(); }
  const DisplayObjectRef& child(std::size_t position) const { return children_.at(position); }
  const std::vector<DisplayObjectRef>& children() const { return children_; }
  std::optional<std::size_t> indexOf(const DisplayObject* child) const;

  // The union of the children's boxes in the group's own coordinates.
  Bounds geometry() const override;
  Bounds contentBounds() const override;
  bool hitsPoint(Point) const override { return false; }

 protected:
  void markRemoved() override;
  bool anchorFollowsGeometry() const override { return false; }

 private:
  std::vector<DisplayObjectRef> children_;
};

using GroupRef = std::shared_ptr<Group>;

}  // namespace kiln
