// cScroller: an endless vertical list that scrolls upwards by itself, like film credits, and
// that the finger can push up or down.
//
// Every row is built up front and stays in the list's group for good: a step only moves the
// shown rows, hides a row that leaves the window and shows at most one row that enters it. A
// row that leaves at one edge joins the queue of rows waiting at the other edge, so the list
// wraps around for ever. `onScreen` then `offScreen` is always a rotation of the order in which
// the rows were inserted; rows in `offScreen` are hidden, so they are neither drawn nor touched.
//
// Positions are measured downwards from the top of the window, which lies `topMargin` below the
// top of the screen and is `itemGroupHeight` tall. Two bands in a named colour cover the
// margins, above the rows; a tap on a band stops there, so a row passing under it (a link)
// never gets it.
//
// States: running (a timer), stopped (`stopping` set, no timer: pushes move nothing), and held
// by a drag (no timer, `stopping` clear: the rows follow the finger and the end of the touch
// starts the timer again). `enabled` false ignores touches and `start`, but leaves a running
// timer running. With `holdPauses` a finger that rests on the list holds it from the moment it
// touches, before it moves. Without `autoScroll` the list never moves by itself: `start` lets
// drags move it, and nothing else does.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kiln/core/scheduler.h"
#include "kiln/display/group.h"
#include "vexmap/lib/cDraggable.h"
#include "vexmap/lib/cLibEvents.h"

namespace vexmap {

class cScroller : public kiln::Group, public cReceiver {
 public:
  static constexpr const char* className = "cScroller";

  // Horizontal placement of a row: `sideMargin` from the left edge of the screen, centred,
  // `sideMargin` from the right edge. Any other value centres.
  enum orientation : int { l = 1, c = 2, r = 3 };

  // Class values, copied by each scroller when it is made.
  static constexpr double defaultBlankHeight = 20;
  static constexpr double defaultMaxMove = 10;
  // The class values of this run.
  struct State {
    double classBlankHeight = defaultBlankHeight;
    double classMaxMove = defaultMaxMove;
  };
  static State& state();

  // A new, empty list: bands of `topMargin` and `botMargin` in the named colour (an unknown
  // name throws, as cColours does), an automatic step of `dy` units every `speed` ms.
  static std::shared_ptr<cScroller> create(double topMargin, double botMargin,
                                           std::string_view colour, double speed, double dy);
  ~cScroller() override;

  // Adds `item` as the next row, hidden below the window, then a spacer of `blankHeight` when
  // that is above 0. With a link, a tap on the row opens it in the browser (http and https
  // only) and is consumed.
  void insert_item(const kiln::DisplayObjectRef& item, int placement = c,
                   std::optional<std::string> link = std::nullopt);
  // Adds a spacer row: a fully transparent square of `size`, centred.
  void insert_blank(double size);

  // Starts the automatic scrolling, unless disabled or already running (without `autoScroll`,
  // only lets drags move the list). A list without rows throws "no objects to scroll".
  void start();
  // Stops the automatic scrolling and freezes the list until the next start.
  void stop();
  bool isRunning() const { return timerID != 0; }

  // Moves the rows up (towards the top of the screen) or down by `distance`, in steps of at
  // most `maxMove`; nothing while stopped.
  void moveUp(double distance);
  void moveDown(double distance);
  // One step each way, exactly `d` (the timer's tick is stepUp(dy)).
  void stepUp(double d);
  void stepDown(double d);

  // The "onDrag" listener of the handler on oContentGroup.
  void onDrag(const kiln::Table& event);

  // The shown rows, top to bottom, and the hidden queue, front (next to enter at the bottom)
  // to back (next to enter at the top). Copies, for inspection.
  std::vector<kiln::DisplayObjectRef> onScreen() const;
  std::vector<kiln::DisplayObjectRef> offScreen() const;
  std::size_t rowCount() const { return rows_.size(); }
  // The top edge and height of a row as the list sees them (measured once, when inserted).
  double rowTop(const kiln::DisplayObject& row) const;

  double blankHeight = state().classBlankHeight;
  double maxMove = state().classMaxMove;
  double topMargin = 0;
  double botMargin = 0;
  double sideMargin = 0;  // between a row placed left or right and its edge of the screen
  double itemGroupHeight = 0;
  double speed = 0;  // ms between automatic steps
  double dy = 0;     // units of one automatic step
  bool enabled = true;
  bool holdPauses = false;
  bool autoScroll = true;
  bool stopping = false;
  kiln::TimerId timerID = 0;  // 0: no timer
  kiln::GroupRef oContentGroup;
  kiln::GroupRef onTopGroup;
  std::optional<double> Y1;  // the finger's last y seen, kept from one touch to the next
  std::shared_ptr<cDraggable> draggable;

 protected:
  cMethod classMethod(std::string_view name) override;

 private:
  // A row and its measures in the window, taken when it was inserted: a tile that grows during
  // its animation does not move its neighbours.
  struct Row {
    kiln::DisplayObjectRef object;
    double topOffset = 0;  // top edge less y
    double height = 0;
  };

  void prv_addRow(const kiln::DisplayObjectRef& object, int placement);
  void prv_tick();
  void prv_cancelTimer();
  Row& prv_row(std::size_t ringPosition);
  const Row& prv_row(std::size_t ringPosition) const;
  static double prv_top(const Row& row);
  static void prv_setTop(Row& row, double top);

  // The rows in insertion order, as a ring: `first_` is the top shown row, the next `shown_`
  // are onScreen and the rest, in ring order, offScreen. Nothing here grows while the list
  // runs.
  std::vector<Row> rows_;
  std::size_t first_ = 0;
  std::size_t shown_ = 0;
};

}  // namespace vexmap
