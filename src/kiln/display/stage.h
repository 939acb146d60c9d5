// The stage: the root of the display tree and the dispatch of touches and taps.
//
// A touch goes first to the topmost shown object under the point, then to each object beneath
// it (a group counts as under the point when one of its children is, and comes after them),
// until a listener answers that it handled it. An object that holds the focus for a touch
// receives the rest of that touch alone. A touch that ends within kTapSlop of where it began
// is also a tap, dispatched the same way at the end point.
//
// A touch belongs to what the stage showed when it began. Whoever swaps what is shown (a scene
// manager changing screens, a layer put over the rest) starts a new generation: a touch that
// began before it reaches only the object that holds its focus (so that a pressed button or a
// held object still hears its end) and ends without a tap, so that a finger lifted after the
// change never presses what the new screen has under it.
//
// The tree is a stack of layers, each a group. The scene layer (`root()`) holds the app's
// screens; named layers above it hold what must stay over every screen, whatever the screens
// insert later. A layer with a higher z is drawn after and hit-tested before one with a lower
// z; of two layers with the same z, the one made later is above.
//
// The stage speaks content units: the app lays out for its content size, and the stage is shown
// on a device screen scaled by one factor and extended to the screen's edges (see ContentFit).
// Touches arrive in content units; what lies outside the content box but inside the visible area
// is on screen too.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "kiln/display/geometry.h"
#include "kiln/display/group.h"

namespace kiln {

class Stage {
 public:
  static constexpr double kTapSlop = 10;

  // The standard layers, bottom to top.
  static constexpr const char* kSceneLayer = "scenes";
  static constexpr int kSceneZ = 0;
  static constexpr const char* kAdvertLayer = "adverts";
  static constexpr int kAdvertZ = 100;
  static constexpr const char* kPopupLayer = "popups";
  static constexpr int kPopupZ = 200;

  // `width` x `height`: the content size. `deviceWidth` x `deviceHeight`: the device screen in
  // pixels, in the same orientation; none (0) is the content size, at a scale of 1.
  Stage(double width, double height, double deviceWidth = 0, double deviceHeight = 0);

  // The scene layer.
  const GroupRef& root() const { return root_; }
  // The layer called `name`, made at `z` when there is none yet. Asking for an existing layer
  // with another z is a programming error (std::logic_error).
  GroupRef addLayer(const std::string& name, int z);
  // The layer called `name`, or null.
  GroupRef layer(const std::string& name) const;
  // Every layer, bottom first, in one group: what a renderer draws.
  const Group& layers() const { return *layers_; }
  // The content size.
  double width() const { return width_; }
  double height() const { return height_; }
  // Device pixels per content unit: what a picture or a text is drawn at to be sharp.
  double contentScale() const { return fit_.scale; }
  // The whole device screen in content units: its origin is below zero where the screen is
  // taller or wider than the content's aspect.
  const Bounds& visible() const { return fit_.visible; }
  const ContentFit& fit() const { return fit_; }

  // Feeds one touch phase ("began", "moved", "ended", "cancelled") at a content point.
  void touch(const std::string& phase, double x, double y, double time, std::uint64_t touchId = 0);
  // Began then ended at one point: a touch and a tap.
  void tap(double x, double y, double time);

  // Sends the rest of a touch to `object` alone; null gives the touch back to hit testing.
  void setFocus(const DisplayObjectRef& object, std::uint64_t touchId = 0);
  DisplayObjectRef focus(std::uint64_t touchId = 0) const;

  // Starts a new generation: the touches under way end without a tap and reach only their
  // focus holders.
  void newGeneration() { ++generation_; }

  // Shown objects under a content point, topmost first.
  std::vector<DisplayObjectRef> hitList(Point p) const;
  // The topmost shown object with this automation id, or null.
  DisplayObjectRef findById(const std::string& id) const;

 private:
  bool dispatchAt(TouchEvent& event) const;
  void collect(const DisplayObjectRef& node, Point p, std::vector<DisplayObjectRef>& out,
               bool& hit) const;

  struct Layer {
    std::string name;
    int z;
    GroupRef group;
  };

  GroupRef layers_;           // the layers' groups, bottom first
  std::vector<Layer> order_;  // the same, with their names and z values
  GroupRef root_;
  double width_, height_;
  ContentFit fit_;
  struct Active {
    double xStart, yStart;
    bool moved;
    std::uint64_t generation;  // the stage's when the touch began
  };
  std::map<std::uint64_t, Active> active_;
  std::map<std::uint64_t, std::weak_ptr<DisplayObject>> focus_;
  std::uint64_t generation_ = 0;
};

}  // namespace kiln
