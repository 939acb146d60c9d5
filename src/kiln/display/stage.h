// The stage: the root of the display tree and the dispatch of touches and taps.
//
// A touch goes first to the topmost shown object under the point, then to each object beneath
// it (a group counts as under the point when one of its children is, and comes after them),
// until a listener answers that it handled it. An object that holds the focus for a touch
// receives the rest of that touch alone. A touch that ends within kTapSlop of where it began
// is also a tap, dispatched the same way at the end point.
#pragma once

#include <map>
#include <vector>

#include "kiln/display/group.h"

namespace kiln {

class Stage {
 public:
  static constexpr double kTapSlop = 10;

  Stage(double width, double height);

  const GroupRef& root() const { return root_; }
  double width() const { return width_; }
  double height() const { return height_; }

  // Feeds one touch phase ("began", "moved", "ended", "cancelled") at a content point.
  void touch(const std::string& phase, double x, double y, double time, std::uint64_t touchId = 0);
  // Began then ended at one point: a touch and a tap.
  void tap(double x, double y, double time);

  // Sends the rest of a touch to `object` alone; null gives the touch back to hit testing.
  void setFocus(const DisplayObjectRef& object, std::uint64_t touchId = 0);
  DisplayObjectRef focus(std::uint64_t touchId = 0) const;

  // Shown objects under a content point, topmost first.
  std::vector<DisplayObjectRef> hitList(Point p) const;
  // The topmost shown object with this automation id, or null.
  DisplayObjectRef findById(const std::string& id) const;

 private:
  bool dispatchAt(TouchEvent& event) const;
  void collect(const DisplayObjectRef& node, Point p, std::vector<DisplayObjectRef>& out,
               bool& hit) const;

  GroupRef root_;
  double width_, height_;
  struct Active {
    double xStart, yStart;
    bool moved;
  };
  std::map<std::uint64_t, Active> active_;
  std::map<std::uint64_t, std::weak_ptr<DisplayObject>> focus_;
};

}  // namespace kiln
