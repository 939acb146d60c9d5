// cDraggable: the drag handler of one display object. It turns the object's touches into
// "onDrag" events (the touch record renamed, with `source` the handler) and, where allowed,
// moves the object so that it keeps its offset from the finger.
//
// There is one current drag for the whole app (`dragObj`): the handler on whose object the
// touch began. That object takes the touch's focus, so the rest of the touch comes to it however
// fast the finger moves or wherever it lifts. Should a later phase reach another handler all the
// same (the object holding the focus is gone), it moves and releases the current drag, not that
// handler's object. A touch that began on several handlers at once (a sign lying under a
// scrolling list: touches pass through) gives its focus to the last of them, so the end reaches
// that one alone: it ends the touch for every handler it began on, each sending its own
// "ended" and giving its body back.
//
// With `usePhysics`, the object's physics body is taken away while it is held, and a new one
// (the default material, at rest) is given when the drag ends. Touches are never consumed.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "kiln/core/object.h"
#include "kiln/display/display_object.h"
#include "vexmap/lib/cLibEvents.h"

namespace vexmap {

class cDraggable : public kiln::Object,
                   public cEventSource,
                   public cReceiver,
                   public std::enable_shared_from_this<cDraggable> {
 public:
  static constexpr const char* className = "cDraggable";

  // The drag of this run.
  struct State {
    // The current drag, or none.
    std::weak_ptr<cDraggable> dragObj;
    // The handlers each touch still held began on, by touch id, in the order they had it, and
    // when it began: a began at another time is a new touch (the end of the one before may
    // have reached no handler, its object gone).
    struct Held {
      double began = 0;
      std::vector<std::weak_ptr<cDraggable>> handlers;
    };
    std::map<std::uint64_t, Held> held;
  };
  static State& state();

  // A new handler listening to the touches of `thing`; the object keeps it alive. No object
  // throws "cDraggable: missing display object".
  static std::shared_ptr<cDraggable> create(const kiln::DisplayObjectRef& thing);

  // The touch listener. Answers false: objects beneath receive the touch too.
  bool touch(const kiln::Table& event);
  // Ends a drag of an object that is going away (taken off the display while held): it is no
  // longer the current drag and gets no body back at the lift.
  void letGo();

  std::weak_ptr<kiln::DisplayObject> thing;  // weak: the object holds the handler
  bool scrollX = true;
  bool scrollY = true;
  bool usePhysics = true;
  bool removed = false;  // this handler has taken the object's body away
  double x1 = 0, y1 = 0;

 protected:
  cMethod classMethod(std::string_view name) override;

 private:
  void prv_suspendBody();
  void prv_restoreBody();
  void prv_notify(const kiln::Table& event);
  // The touch has ended: the other handlers it began on end it too.
  void prv_endOthers(const kiln::Table& event);
};

}  // namespace vexmap
