#include "vexmap/widget/cScroller.h"

#include <algorithm>

#include "kiln/display/shapes.h"
#include "kiln/engine.h"
#include "vexmap/lib/cClass.h"
#include "vexmap/lib/cColours.h"
#include "vexmap/lib/cDebug.h"
#include "vexmap/lib/utility.h"
#include "vexmap/requires/run_state.h"

namespace vexmap {
namespace {

// A filled band across the screen, its top edge at `top`.
std::shared_ptr<kiln::Rect> makeBand(double top, double height, const cRGB& rgb) {
  const cScreen& screen = utility::Screen();
  auto band = std::make_shared<kiln::Rect>(screen.w, height);
  band->setFill(rgb.toColour());
  band->setPosition(screen.x + screen.w / 2, top + height / 2);
  return band;
}

// The box an object covers in its parent's coordinates.
kiln::Bounds boxInParent(const kiln::DisplayObject& object) {
  return object.localMatrix().apply(object.geometry());
}

}  // namespace

cScroller::State& cScroller::state() {
  return runState<State>();
}

std::shared_ptr<cScroller> cScroller::create(double topMargin, double botMargin,
                                             std::string_view colour, double speed, double dy) {
  auto scroller = cClass::createGroupInstance<cScroller>();
  const cScreen& screen = utility::Screen();
  scroller->topMargin = topMargin;
  scroller->botMargin = botMargin;
  scroller->speed = speed;
  scroller->dy = dy;
  scroller->itemGroupHeight = screen.h - topMargin - botMargin;

  cRGB rgb = cColours::getRGB(colour);
  scroller->onTopGroup = std::make_shared<kiln::Group>();
  scroller->onTopGroup->insert(makeBand(screen.y, topMargin, rgb));
  scroller->onTopGroup->insert(makeBand(screen.y + screen.h - botMargin, botMargin, rgb));
  // What covers the rows takes the taps made on it.
  scroller->onTopGroup->addEventListener("tap", [](kiln::TouchEvent&) { return true; });

  scroller->oContentGroup = std::make_shared<kiln::Group>();
  scroller->oContentGroup->setPosition(0, screen.y + topMargin);
  scroller->draggable = cDraggable::create(scroller->oContentGroup);
  scroller->draggable->scrollX = false;
  scroller->draggable->scrollY = false;
  scroller->draggable->usePhysics = false;
  scroller->draggable->addListener("onDrag", scroller);

  // The bands come last so that rows pass under them.
  scroller->insert(scroller->oContentGroup);
  scroller->insert(scroller->onTopGroup);
  return scroller;
}

cScroller::~cScroller() {
  prv_cancelTimer();
}

cMethod cScroller::classMethod(std::string_view name) {
  static const cMethodTable<cScroller> table{{"onDrag", &cScroller::onDrag}};
  return table.bind(*this, name);
}

void cScroller::insert_item(const kiln::DisplayObjectRef& item, int placement,
                            std::optional<std::string> link) {
  if (!item) cDebug::throw_("cScroller:insert_item missing display object");
  if (link) {
    std::string url = *link;
    item->addEventListener("tap", [url](kiln::TouchEvent&) {
      // The device opens only http and https addresses; any other is refused and traced.
      kiln::Engine::current().device().openUrl(url);
      return true;
    });
  }
  prv_addRow(item, placement);
  if (blankHeight > 0) insert_blank(blankHeight);
}

void cScroller::insert_blank(double size) {
  auto blank = std::make_shared<kiln::Rect>(size, size);
  blank->setAlpha(0);
  prv_addRow(blank, c);
}

void cScroller::prv_addRow(const kiln::DisplayObjectRef& object, int placement) {
  oContentGroup->insert(object);
  kiln::Bounds box = boxInParent(*object);
  Row row{object, box.empty() ? 0 : box.yMin - object->y(), box.height()};

  const cScreen& screen = utility::Screen();
  double left = box.empty() ? object->x() : box.xMin;
  double wantLeft = screen.Centre.x - box.width() / 2;
  if (placement == l) wantLeft = screen.x + sideMargin;
  if (placement == r) wantLeft = screen.x + screen.w - sideMargin - box.width();
  object->setX(object->x() + wantLeft - left);
  prv_setTop(row, itemGroupHeight);
  object->setVisible(false);

  // The back of offScreen is the ring position just before the top shown row.
  rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(first_), std::move(row));
  first_ = (first_ + 1) % rows_.size();
}

cScroller::Row& cScroller::prv_row(std::size_t ringPosition) {
  return rows_[(first_ + ringPosition) % rows_.size()];
}
const cScroller::Row& cScroller::prv_row(std::size_t ringPosition) const {
  return rows_[(first_ + ringPosition) % rows_.size()];
}
double cScroller::prv_top(const Row& row) {
  return row.object->y() + row.topOffset;
}
void cScroller::prv_setTop(Row& row, double top) {
  row.object->setY(top - row.topOffset);
}

void cScroller::stepUp(double d) {
  if (rows_.empty()) return;
  // At most one row enters, at the bottom, once the lowest shown row is wholly in the window.
  if (shown_ < rows_.size()) {
    bool room = shown_ == 0;
    if (!room) {
      const Row& last = prv_row(shown_ - 1);
      room = prv_top(last) + last.height < itemGroupHeight;
    }
    if (room) {
      Row& entering = prv_row(shown_);
      prv_setTop(entering, itemGroupHeight);
      entering.object->setVisible(true);
      ++shown_;
    }
  }
  for (std::size_t i = shown_; i-- > 0;) {
    Row& row = prv_row(i);
    prv_setTop(row, prv_top(row) - d);
  }
  // Rows lie top to bottom without overlapping, so those that left at the top lead the list;
  // they go to the back of offScreen in their order.
  while (shown_ > 0 && prv_top(prv_row(0)) + prv_row(0).height < 0) {
    prv_row(0).object->setVisible(false);
    first_ = (first_ + 1) % rows_.size();
    --shown_;
  }
}

void cScroller::stepDown(double d) {
  if (rows_.empty()) return;
  // At most one row enters, at the top: the one that most recently left there.
  if (shown_ < rows_.size() && (shown_ == 0 || prv_top(prv_row(0)) > 0)) {
    first_ = (first_ + rows_.size() - 1) % rows_.size();
    Row& entering = prv_row(0);
    prv_setTop(entering, -entering.height);
    entering.object->setVisible(true);
    ++shown_;
  }
  for (std::size_t i = shown_; i-- > 0;) {
    Row& row = prv_row(i);
    prv_setTop(row, prv_top(row) + d);
  }
  // Those that left at the bottom end the list; they go to the front of offScreen.
  while (shown_ > 0 && prv_top(prv_row(shown_ - 1)) > itemGroupHeight) {
    prv_row(shown_ - 1).object->setVisible(false);
    --shown_;
  }
}

void cScroller::moveUp(double distance) {
  for (double left = distance; left > 0; left -= maxMove) {
    if (stopping) return;
    stepUp(std::min(left, maxMove));
  }
}

void cScroller::moveDown(double distance) {
  for (double left = distance; left > 0; left -= maxMove) {
    if (stopping) return;
    stepDown(std::min(left, maxMove));
  }
}

void cScroller::start() {
  if (!enabled || timerID != 0) return;
  stopping = false;
  if (rows_.empty()) cDebug::throw_("no objects to scroll");
  if (!autoScroll) return;
  // Weak: a list discarded with its screen is not kept alive by its own timer.
  std::weak_ptr<cScroller> weak = std::static_pointer_cast<cScroller>(shared_from_this());
  timerID = kiln::Engine::current().timers().every(speed, [weak] {
    if (auto self = weak.lock()) self->prv_tick();
  });
}

void cScroller::prv_tick() {
  if (stopping) return;
  stepUp(dy);
}

void cScroller::stop() {
  stopping = true;
  prv_cancelTimer();
}

void cScroller::prv_cancelTimer() {
  if (timerID != 0 && kiln::Engine::exists()) kiln::Engine::current().timers().cancel(timerID);
  timerID = 0;
}

void cScroller::onDrag(const kiln::Table& event) {
  if (!enabled) return;
  const std::string phase = event.get("phase").asText();
  double y = event.get("y").asNumber();
  if (phase == "began") {
    Y1 = y;
    // Content that moves by itself must be something a person can stop: a resting finger.
    if (holdPauses) prv_cancelTimer();
  } else if (phase == "moved") {
    if (!Y1) return;
    // The finger holds the list: no timer, but not stopped either.
    prv_cancelTimer();
    double change = *Y1 - y;
    if (change > 0) moveUp(change);
    if (change < 0) moveDown(-change);
    Y1 = y;
  } else if (phase == "ended" || phase == "cancelled") {
    start();
  }
}

std::vector<kiln::DisplayObjectRef> cScroller::onScreen() const {
  std::vector<kiln::DisplayObjectRef> out;
  for (std::size_t i = 0; i < shown_; ++i) out.push_back(prv_row(i).object);
  return out;
}

std::vector<kiln::DisplayObjectRef> cScroller::offScreen() const {
  std::vector<kiln::DisplayObjectRef> out;
  for (std::size_t i = shown_; i < rows_.size(); ++i) out.push_back(prv_row(i).object);
  return out;
}

double cScroller::rowTop(const kiln::DisplayObject& row) const {
  for (const Row& r : rows_)
    if (r.object.get() == &row) return prv_top(r);
  cDebug::throw_("cScroller:rowTop not a row of this list");
}

}  // namespace vexmap
