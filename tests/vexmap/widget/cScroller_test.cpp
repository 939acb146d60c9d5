// The endless scroller: the window and its bands, steps up and down, the ring of rows, the
// automatic timer, dragging and link rows, on the virtual clock.
#include "vexmap/widget/cScroller.h"

#include <algorithm>
#include <vector>

#include "kiln/display/shapes.h"
#include "vexmap/lib/utility.h"
#include "widget_fixture.h"

namespace vexmap::testing {
namespace {

using Rows = std::vector<kiln::DisplayObjectRef>;

constexpr double kBottomMargin = 100;  // on the 480 x 800 screen: a window of 700
constexpr double kWindow = 800 - kBottomMargin;
constexpr double kRowWidth = 100;  // centred rows span x 190 to 290

class ScrollerTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    utility::init();
  }

  // A list on the stage with `blankHeight` 0 and a row of each height, in order.
  std::shared_ptr<cScroller> makeList(const std::vector<double>& heights, double blank = 0) {
    auto list = cScroller::create(0, kBottomMargin, "grey", 40, 4);
    list->blankHeight = blank;
    for (double h : heights) list->insert_item(std::make_shared<kiln::Rect>(kRowWidth, h));
    engine->stage().root()->insert(list);
    return list;
  }
  // Zero-delay deliveries ("onDrag") run on the next turns; the clock does not move.
  void settle() {
    for (int i = 0; i < 3; ++i) engine->loop().turn();
  }
  void touch(const char* phase, double x, double y) {
    engine->touch(phase, x, y);
    settle();
  }
};

// onScreen then offScreen is a rotation of `order`; shown rows are visible, in the window,
// top to bottom without overlapping; hidden ones are hidden.
void expectRingIntact(const cScroller& list, const Rows& order) {
  Rows on = list.onScreen(), all = on, off = list.offScreen();
  all.insert(all.end(), off.begin(), off.end());
  ASSERT_EQ(all.size(), order.size());
  auto start = std::find(order.begin(), order.end(), all.front()) - order.begin();
  for (std::size_t i = 0; i < all.size(); ++i)
    ASSERT_EQ(all[i], order[(start + i) % order.size()]) << "ring position " << i;
  for (const auto& row : off) ASSERT_FALSE(row->isVisible());
  double lastBottom = -1e9;
  for (const auto& row : on) {
    double top = list.rowTop(*row);
    ASSERT_TRUE(row->isVisible());
    ASSERT_GT(top, lastBottom);
    ASSERT_GE(top + row->height(), 0);
    ASSERT_LE(top, list.itemGroupHeight);
    lastBottom = top + row->height();
  }
}

TEST_F(ScrollerTest, BuildsTheWindowBetweenTwoBandsInTheNamedColour) {
  auto list = cScroller::create(30, kBottomMargin, "grey", 40, 4);
  EXPECT_DOUBLE_EQ(list->itemGroupHeight, 800 - 30 - kBottomMargin);
  EXPECT_DOUBLE_EQ(list->oContentGroup->y(), 30);
  ASSERT_EQ(list->numChildren(), 2u);
  EXPECT_EQ(list->child(0), list->oContentGroup);
  EXPECT_EQ(list->child(1), list->onTopGroup);  // drawn above the rows
  auto top = std::dynamic_pointer_cast<kiln::Rect>(list->onTopGroup->child(0));
  auto bottom = std::dynamic_pointer_cast<kiln::Rect>(list->onTopGroup->child(1));
  ASSERT_TRUE(top && bottom);
  kiln::Bounds t = top->contentBounds(), b = bottom->contentBounds();
  EXPECT_EQ((std::vector<double>{t.xMin, t.yMin, t.xMax, t.yMax}),
            (std::vector<double>{0, 0, 480, 30}));
  EXPECT_EQ((std::vector<double>{b.xMin, b.yMin, b.xMax, b.yMax}),
            (std::vector<double>{0, 700, 480, 800}));
  EXPECT_DOUBLE_EQ(bottom->fill().r * 255, 128);
  EXPECT_DOUBLE_EQ(bottom->fill().b * 255, 128);
  EXPECT_EQ(thrown([] { cScroller::create(0, 0, "Grey", 40, 4); }), "no such colour : Grey");
}

TEST_F(ScrollerTest, PlacesRowsLeftCentredOrRightHiddenBelowTheWindow) {
  struct Case {
    int placement;
    double left;
  };
  for (Case c :
       {Case{cScroller::l, 0}, Case{cScroller::c, 190}, Case{cScroller::r, 380}, Case{7, 190}}) {
    auto list = makeList({});
    auto row = std::make_shared<kiln::Rect>(kRowWidth, 50);
    row->setPosition(-300, 1234);  // wherever the caller left it
    list->insert_item(row, c.placement);
    kiln::Bounds box = row->contentBounds();
    EXPECT_DOUBLE_EQ(box.xMin, c.left) << "placement " << c.placement;
    EXPECT_DOUBLE_EQ(box.yMin, kWindow);
    EXPECT_FALSE(row->isVisible());
  }
}

TEST_F(ScrollerTest, FollowsEachItemWithASpacerOfBlankHeight) {
  for (double blank : {20.0, 0.0}) {
    auto list = makeList({50, 60}, blank);
    list->insert_blank(200);
    Rows rows = list->offScreen();
    ASSERT_EQ(rows.size(), blank > 0 ? 5u : 3u) << "blankHeight " << blank;
    const auto& spacer = rows.back();
    EXPECT_DOUBLE_EQ(spacer->width(), 200);
    EXPECT_DOUBLE_EQ(spacer->height(), 200);
    EXPECT_DOUBLE_EQ(spacer->alpha(), 0);
    if (blank > 0) {
      EXPECT_DOUBLE_EQ(rows[1]->height(), 20);
    }
  }
}

TEST_F(ScrollerTest, KeepsTheRowOrderThroughLongRunsUpAndDown) {
  struct Case {
    const char* name;
    std::vector<double> heights;
    double blank;
  };
  const Case cases[] = {
      {"longer than the window", {120, 45, 300, 12, 80, 250, 61, 99, 140}, 20},
      {"shorter than the window", {50, 70, 30}, 0},
      {"a row taller than the window", {900, 40, 11}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto list = makeList(c.heights, c.blank);
    list->insert_blank(200);
    Rows order = list->offScreen();
    for (int round = 0; round < 6; ++round) {
      for (int i = 0; i < 700; ++i) {
        list->stepUp(4);
        if (i % 37 == 0) expectRingIntact(*list, order);
      }
      list->moveDown(1500 + 333 * round);
      expectRingIntact(*list, order);
      list->moveUp(977);
      expectRingIntact(*list, order);
    }
  }
}

TEST_F(ScrollerTest, AListShorterThanItsWindowCycles) {
  auto list = makeList({100, 100, 100});
  Rows rows = list->offScreen();
  // Until the first row leaves at the top, nothing is left to enter.
  while (list->rowTop(*rows[0]) + 100 >= 4) {
    list->stepUp(4);
    ASSERT_LE(list->onScreen().size(), 3u);
  }
  EXPECT_EQ(list->onScreen(), (Rows{rows[0], rows[1], rows[2]}));
  list->stepUp(4);
  EXPECT_EQ(list->offScreen(), (Rows{rows[0]}));
  EXPECT_FALSE(rows[0]->isVisible());
  // The row that left at the top is the next to come in at the bottom.
  list->stepUp(4);
  EXPECT_EQ(list->onScreen(), (Rows{rows[1], rows[2], rows[0]}));
  EXPECT_DOUBLE_EQ(list->rowTop(*rows[0]), kWindow - 4);
}

TEST_F(ScrollerTest, BringsTheFirstRowInAfterTheLastAndItsSpacer) {
  auto list = makeList({400, 400}, 20);
  Rows rows = list->offScreen();  // row, spacer, row, spacer
  auto lowest = [&] { return list->onScreen().empty() ? nullptr : list->onScreen().back(); };
  for (int i = 0; i < 1000 && lowest() != rows[3]; ++i) list->stepUp(4);
  ASSERT_EQ(lowest(), rows[3]);
  for (int i = 0; i < 1000 && lowest() == rows[3]; ++i) list->stepUp(4);
  EXPECT_EQ(lowest(), rows[0]);
}

TEST_F(ScrollerTest, PushingDownBringsBackTheRowThatLastLeftAtTheTop) {
  auto list = makeList({150, 150, 150, 150, 150, 150, 150});
  Rows rows = list->offScreen();
  list->moveUp(kWindow);
  kiln::DisplayObjectRef lastLeft;
  for (int i = 0; i < 2000; ++i) {
    auto before = list->onScreen().front();
    list->stepUp(4);
    if (list->onScreen().front() != before) lastLeft = before;
  }
  ASSERT_TRUE(lastLeft);
  auto top = list->onScreen().front();
  for (int i = 0; i < 1000 && list->onScreen().front() == top; ++i) list->stepDown(4);
  EXPECT_EQ(list->onScreen().front(), lastLeft);
  EXPECT_LE(list->rowTop(*lastLeft), 0);
  EXPECT_GT(list->rowTop(*lastLeft) + 150, 0);
}

TEST_F(ScrollerTest, SplitsAPushIntoStepsOfMaxMoveEachLettingOneRowIn) {
  // Rows of 8: each step of 10 brings in one, so 25 in steps of 10, 10 and 5 shows three.
  auto pushed = makeList({8, 8, 8, 8, 8});
  pushed->moveUp(25);
  Rows shown = pushed->onScreen();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_DOUBLE_EQ(pushed->rowTop(*shown[0]), kWindow - 25);
  EXPECT_DOUBLE_EQ(pushed->rowTop(*shown[1]), kWindow - 15);
  EXPECT_DOUBLE_EQ(pushed->rowTop(*shown[2]), kWindow - 5);
  // One step of the whole distance lets only one in.
  auto stepped = makeList({8, 8, 8, 8, 8});
  stepped->stepUp(25);
  EXPECT_EQ(stepped->onScreen().size(), 1u);
}

TEST_F(ScrollerTest, StepsEvery40MsWithOneTimerHoweverOftenStarted) {
  auto list = makeList({100, 100});
  auto first = list->offScreen().front();
  std::size_t before = engine->timers().pendingCount();
  list->start();
  kiln::TimerId id = list->timerID;
  list->start();
  EXPECT_EQ(list->timerID, id);
  EXPECT_EQ(engine->timers().pendingCount(), before + 1);
  runTo(400);
  EXPECT_DOUBLE_EQ(list->rowTop(*first), kWindow - 10 * 4);
  list->stop();
  EXPECT_FALSE(list->isRunning());
  runTo(800);
  EXPECT_DOUBLE_EQ(list->rowTop(*first), kWindow - 10 * 4);
}

TEST_F(ScrollerTest, StartsNothingWhenDisabledAndFailsWithoutRows) {
  auto list = makeList({100});
  list->enabled = false;
  list->start();
  EXPECT_FALSE(list->isRunning());
  auto empty = makeList({});
  EXPECT_EQ(thrown([&] { empty->start(); }), "no objects to scroll");
  EXPECT_FALSE(empty->isRunning());
  // Disabling leaves a running timer running; stop ends it.
  list->enabled = true;
  list->start();
  list->enabled = false;
  runTo(120);
  EXPECT_EQ(list->onScreen().size(), 1u);
  EXPECT_DOUBLE_EQ(list->rowTop(*list->onScreen()[0]), kWindow - 3 * 4);
}

TEST_F(ScrollerTest, DiscardingTheListEndsItsTimer) {
  auto list = makeList({100});
  std::size_t before = engine->timers().pendingCount();
  list->start();
  list->removeSelf();
  list.reset();
  EXPECT_EQ(engine->timers().pendingCount(), before);
}

// A list whose window is full of 100-unit rows, running.
class ScrollerDragTest : public ScrollerTest {
 protected:
  void SetUp() override {
    ScrollerTest::SetUp();
    list = makeList(std::vector<double>(20, 100));
    list->moveUp(list->itemGroupHeight);
    list->start();
    row = list->onScreen()[2];
  }
  double top() const { return list->rowTop(*row); }

  std::shared_ptr<cScroller> list;
  kiln::DisplayObjectRef row;
};

TEST_F(ScrollerDragTest, FollowsTheFingerAndStartsAgainAtTheEnd) {
  double at = top();
  touch("began", 240, 400);
  EXPECT_TRUE(list->isRunning());
  touch("moved", 240, 370);
  EXPECT_DOUBLE_EQ(top(), at - 30);
  EXPECT_FALSE(list->isRunning());
  EXPECT_FALSE(list->stopping);
  touch("moved", 240, 395);
  EXPECT_DOUBLE_EQ(top(), at - 5);
  EXPECT_DOUBLE_EQ(list->oContentGroup->y(), 0);  // the handler moves nothing itself
  touch("ended", 240, 395);
  EXPECT_TRUE(list->isRunning());
}

TEST_F(ScrollerDragTest, ATouchThatNeverMovedLeavesTheTimerAsItWas) {
  kiln::TimerId id = list->timerID;
  touch("began", 240, 400);
  touch("ended", 240, 400);
  EXPECT_EQ(list->timerID, id);
}

TEST_F(ScrollerDragTest, AfterStopAPushMovesNothingUntilStart) {
  list->stop();
  double at = top();
  touch("began", 240, 400);
  touch("moved", 240, 300);
  EXPECT_DOUBLE_EQ(top(), at);
  // The end of the touch starts the list again; the next push moves it.
  touch("ended", 240, 300);
  EXPECT_TRUE(list->isRunning());
  touch("began", 240, 400);
  touch("moved", 240, 380);
  EXPECT_DOUBLE_EQ(top(), at - 20);
}

TEST_F(ScrollerDragTest, IgnoresTouchesWhileDisabled) {
  list->stop();
  list->enabled = false;
  double at = top();
  touch("began", 240, 400);
  touch("moved", 240, 300);
  touch("ended", 240, 300);
  EXPECT_DOUBLE_EQ(top(), at);
  EXPECT_FALSE(list->isRunning());
}

TEST_F(ScrollerDragTest, ATouchBegunOffTheRowsJumpsFromTheLastFingerPositionSeen) {
  touch("began", 240, 400);
  touch("moved", 240, 390);
  touch("ended", 240, 390);
  double at = top();
  touch("began", 20, 300);  // beside the rows: the list does not see it
  EXPECT_TRUE(list->isRunning());
  // Onto a row: 40 up from 390 at once (from 300 it would be 50 down), then with the finger.
  touch("moved", 240, 350);
  EXPECT_DOUBLE_EQ(top(), at - 40);
  touch("moved", 240, 330);
  EXPECT_DOUBLE_EQ(top(), at - 60);
}

TEST_F(ScrollerDragTest, IgnoresAMoveBeforeAnyTouchBegan) {
  double at = top();
  touch("moved", 240, 300);
  EXPECT_DOUBLE_EQ(top(), at);
  EXPECT_TRUE(list->isRunning());
}

// A finger that rests on a list that holds on touch stops it where it is, for as long as it
// rests; lifted, the list runs on from there.
TEST_F(ScrollerDragTest, WithHoldPausesARestingFingerHoldsTheListUntilItLifts) {
  list->holdPauses = true;
  double at = top();
  touch("began", 240, 400);
  EXPECT_FALSE(list->isRunning());
  EXPECT_FALSE(list->stopping);
  engine->loop().runFor(2000);
  EXPECT_DOUBLE_EQ(top(), at);
  touch("ended", 240, 400);
  EXPECT_TRUE(list->isRunning());
  engine->loop().runFor(400);
  EXPECT_DOUBLE_EQ(top(), at - 10 * 4);
}

// Without automatic scrolling the list never moves by itself, before or after a drag, and a
// drag moves it as it would a running list.
TEST_F(ScrollerDragTest, WithoutAutoScrollOnlyADragMovesTheList) {
  list->stop();
  list->autoScroll = false;
  list->start();
  EXPECT_FALSE(list->isRunning());
  EXPECT_FALSE(list->stopping);
  double at = top();
  engine->loop().runFor(2000);
  EXPECT_DOUBLE_EQ(top(), at);
  touch("began", 240, 400);
  touch("moved", 240, 340);
  EXPECT_DOUBLE_EQ(top(), at - 60);
  touch("moved", 240, 360);
  EXPECT_DOUBLE_EQ(top(), at - 40);
  touch("ended", 240, 360);
  EXPECT_FALSE(list->isRunning());
  engine->loop().runFor(2000);
  EXPECT_DOUBLE_EQ(top(), at - 40);
  // Stopped (its screen left), it takes no drag either.
  list->stop();
  touch("began", 240, 400);
  touch("moved", 240, 300);
  EXPECT_DOUBLE_EQ(top(), at - 40);
}

TEST_F(ScrollerTest, ALinkRowOpensHttpAndHttpsAddressesAndConsumesTheTap) {
  struct Case {
    const char* url;
    bool refused;
  };
  for (Case c : {Case{"https://example.org/credits", false}, Case{"http://example.org/", false},
                 Case{"file:///etc/passwd", true}, Case{"javascript:alert(1)", true}}) {
    SCOPED_TRACE(c.url);
    trace.lines.clear();
    int beneath = 0;
    auto under = place(std::make_shared<kiln::Rect>(480, 800), 240, 400);
    under->addEventListener("tap", [&](kiln::TouchEvent&) { return ++beneath, false; });
    auto list = makeList({});
    auto row = std::make_shared<kiln::Rect>(kRowWidth, 100);
    list->insert_item(row, cScroller::c, std::string(c.url));
    list->moveUp(300);
    tapOn(row);
    auto opened = trace.of("browser");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].get("url").asText(), c.url);
    EXPECT_EQ(opened[0].get("refused").truthy(), c.refused);
    EXPECT_EQ(beneath, 0);
    list->removeSelf();
    under->removeSelf();
  }
}

// A tall link row entering the window reaches under the bottom band: the band, drawn over it,
// takes the taps made there; the part of the row in the window still opens its link.
TEST_F(ScrollerTest, TheBandsTakeTheTapsOnThemAndALinkRowPassingUnderneathGetsNone) {
  auto list = makeList({});
  auto row = std::make_shared<kiln::Rect>(kRowWidth, 300);
  list->insert_item(row, cScroller::c, std::string("https://example.org/"));
  list->moveUp(100);  // the row spans 600 to 900: its lower part lies under the band
  ASSERT_TRUE(row->isVisible());
  ASSERT_GT(row->contentBounds().yMax, kWindow + 50);
  engine->tap(240, kWindow + 50);
  EXPECT_TRUE(trace.of("browser").empty());
  engine->tap(240, kWindow - 50);
  EXPECT_EQ(trace.of("browser").size(), 1u);
}

TEST_F(ScrollerTest, AHiddenLinkRowTakesNoTap) {
  auto list = makeList({});
  auto row = std::make_shared<kiln::Rect>(kRowWidth, 100);
  list->insert_item(row, cScroller::c, std::string("https://example.org/"));
  engine->tap(240, kWindow + 50);  // where the hidden row waits
  EXPECT_TRUE(trace.of("browser").empty());
}

}  // namespace
}  // namespace vexmap::testing
