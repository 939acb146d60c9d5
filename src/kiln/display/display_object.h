// The display object: the node of the display tree, with its transform, visibility, reference
// point, automation id, touch listeners and a record of app fields.
//
// Transform of an object in its parent:  T(x, y) * R(rotation) * S(xScale, yScale) * T(-anchor)
// where the anchor is the reference point in the object's own geometry. So (x, y) is where the
// reference point sits, and rotation and scale turn about it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kiln/core/listener_list.h"
#include "kiln/core/object.h"
#include "kiln/core/value.h"
#include "kiln/display/geometry.h"

namespace kiln {

class Group;

enum class ReferencePoint {
  Center,
  TopLeft,
  TopCenter,
  TopRight,
  CenterLeft,
  CenterRight,
  BottomLeft,
  BottomCenter,
  BottomRight,
};

// "center", "topLeft", ... "bottomRight"
std::optional<ReferencePoint> referencePointFromName(std::string_view name);
Point referencePointIn(const Bounds& box, ReferencePoint rp);

// The properties a transition can tween.
enum class Property { X, Y, XScale, YScale, Rotation, Alpha, Width, Height };
std::optional<Property> propertyFromName(std::string_view name);
const char* propertyName(Property p);

enum class ObjectType { Group, Image, Sprite, Rect, RoundedRect, Line, Text };

struct Colour {
  double r = 1, g = 1, b = 1, a = 1;  // 0 to 1
  static Colour rgb255(int r, int g, int b, int a = 255) {
    return {r / 255.0, g / 255.0, b / 255.0, a / 255.0};
  }
};

class DisplayObject;

struct TouchEvent {
  std::string name;   // "touch" or "tap"
  std::string phase;  // touch: "began", "moved", "ended", "cancelled"; tap: "ended"
  double x = 0, y = 0;
  double xStart = 0, yStart = 0;
  double time = 0;
  int numTaps = 0;
  std::uint64_t touchId = 0;
  std::shared_ptr<DisplayObject> target;  // the object whose listener is called
};

// Answers true when it handled the event: then objects beneath do not receive it.
using TouchListener = std::function<bool(TouchEvent&)>;

// Bumped by every change to any display object; the renderer draws when it moved.
std::uint64_t displayRevision();
void markDisplayChanged();

class DisplayObject : public Object, public std::enable_shared_from_this<DisplayObject> {
 public:
  explicit DisplayObject(ObjectType type) : type_(type) {}
  ~DisplayObject() override = default;

  ObjectType type() const { return type_; }

  double x() const { return x_; }
  double y() const { return y_; }
  double xScale() const { return xScale_; }
  double yScale() const { return yScale_; }
  double rotation() const { return rotation_; }
  double alpha() const { return alpha_; }
  bool isVisible() const { return visible_; }
  void setX(double v);
  void setY(double v);
  void setPosition(double x, double y);
  void setXScale(double v);
  void setYScale(double v);
  void setScale(double sx, double sy);
  void setRotation(double degrees);
  void setAlpha(double v);  // clamped to 0..1; a NaN leaves it as it was
  void setVisible(bool v);
  void translate(double dx, double dy) { setPosition(x_ + dx, y_ + dy); }
  void scaleBy(double sx, double sy) { setScale(xScale_ * sx, yScale_ * sy); }

  // Unscaled size of the object's own geometry.
  virtual double width() const { return geometry().width(); }
  virtual double height() const { return geometry().height(); }
  // Changes the geometry's size (a picture stretches to it). Groups and lines keep theirs.
  virtual void setWidth(double) {}
  virtual void setHeight(double) {}

  double get(Property p) const;
  void set(Property p, double v);

  // The reference point. Changing it keeps the object where it is on screen: x and y move to
  // the new point's position.
  std::optional<ReferencePoint> referencePoint() const { return ref_; }
  void setReferencePoint(ReferencePoint rp);

  // The object's own geometry, in its own coordinates (before the transform).
  virtual Bounds geometry() const = 0;
  Point anchor() const;

  Matrix localMatrix() const;  // own coordinates to the parent's
  Matrix worldMatrix() const;  // own coordinates to content coordinates
  Point localToContent(Point p) const { return worldMatrix().apply(p); }
  Point contentToLocal(Point p) const { return worldMatrix().inverse().apply(p); }
  // The box in content coordinates that holds the object (and all its children).
  virtual Bounds contentBounds() const;

  std::shared_ptr<Group> parent() const { return parent_.lock(); }
  // Takes the object, with all its children, out of the display.
  void removeSelf();
  bool isRemoved() const { return removed_; }
  // Visible, and so are all its ancestors.
  bool isShown() const;

  // Automation id, used by scripts and tests to find controls.
  const std::string& id() const { return id_; }
  void setId(std::string id) { id_ = std::move(id); }

  // Lets a hidden object take touches.
  bool isHitTestable() const { return hitTestable_; }
  void setHitTestable(bool v) { hitTestable_ = v; }

  // Touch listeners by event name ("touch", "tap"), called in the order added.
  ListenerId addEventListener(std::string name, TouchListener fn);
  void removeEventListener(ListenerId id);
  void removeEventListeners(std::string_view name);
  bool hasListener(std::string_view name) const;
  // Calls this object's listeners for the event; true when one handled it.
  bool dispatch(TouchEvent& event);

  // Whether the content point lies on this object's own geometry (not its children).
  virtual bool hitsPoint(Point content) const;

  // App fields: the dynamic members app code keeps on an object.
  Table& fields() { return fields_; }
  const Table& fields() const { return fields_; }

 protected:
  friend class Group;
  // Sets the reference point of a new object without moving it: it sits at (x, y) already.
  void initReferencePoint(ReferencePoint rp) { ref_ = rp; }
  virtual void markRemoved();
  // Groups keep the anchor they had when the reference point was set.
  virtual bool anchorFollowsGeometry() const { return true; }

 private:
  ObjectType type_;
  double x_ = 0, y_ = 0;
  double xScale_ = 1, yScale_ = 1;
  double rotation_ = 0;
  double alpha_ = 1;
  bool visible_ = true;
  bool hitTestable_ = false;
  bool removed_ = false;
  std::optional<ReferencePoint> ref_;  // none: the anchor is the origin
  Point fixedAnchor_;                  // used when the anchor does not follow the geometry
  std::string id_;
  std::weak_ptr<Group> parent_;
  struct NamedListener {
    std::string name;
    TouchListener fn;
  };
  ListenerList<NamedListener> listeners_;
  Table fields_;
};

using DisplayObjectRef = std::shared_ptr<DisplayObject>;

}  // namespace kiln
