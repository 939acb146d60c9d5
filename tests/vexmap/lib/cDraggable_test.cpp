// The drag handler: "onDrag" events, the object kept at its offset from the finger, and its
// physics body taken away while held.
#include "vexmap/lib/cDraggable.h"

#include <gtest/gtest.h>

#include <vector>

#include "app_fixture.h"
#include "kiln/core/log.h"
#include "kiln/display/shapes.h"

namespace vexmap::testing {
namespace {

class DraggableTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    startLog(DEBUG__INFO);
    engine->physics().setGravity(0, 10);
    engine->physics().start();
  }
  void TearDown() override {
    cDraggable::state().dragObj.reset();
    AppTest::TearDown();
  }
  // A 60 x 60 sign at (x, y) with a body and a handler whose "onDrag" events are kept.
  std::shared_ptr<kiln::Rect> sign(double x, double y, bool body = true) {
    auto r = std::make_shared<kiln::Rect>(60, 60);
    r->setPosition(x, y);
    engine->stage().root()->insert(r);
    if (body) {
      EXPECT_TRUE(engine->physics().addBody(r));
    }
    auto handler = cDraggable::create(r);
    handler->addListener("onDrag", [this](const kiln::Table& e) { events.push_back(e); });
    handlers.push_back(handler);
    return r;
  }
  void touch(const char* phase, double x, double y) {
    engine->touch(phase, x, y);
    engine->loop().turn();
    engine->loop().turn();
  }
  kiln::Physics& physics() { return engine->physics(); }

  std::vector<std::shared_ptr<cDraggable>> handlers;
  std::vector<kiln::Table> events;
};

TEST_F(DraggableTest, HoldsTheBodyWhileDraggedAndGivesANewOneAtRestOnRelease) {
  auto a = sign(100, 100);
  physics().setLinearVelocity(*a, 0, 300);
  touch("began", 100, 100);
  EXPECT_FALSE(physics().hasBody(*a));
  EXPECT_TRUE(handlers[0]->removed);
  // Each move stays on the sign, which follows the finger.
  touch("moved", 120, 125);
  touch("moved", 150, 150);
  EXPECT_DOUBLE_EQ(a->x(), 150);
  EXPECT_DOUBLE_EQ(a->y(), 150);
  engine->loop().runFor(500);  // held: it does not fall
  EXPECT_DOUBLE_EQ(a->y(), 150);
  touch("ended", 150, 150);
  ASSERT_TRUE(physics().hasBody(*a));
  EXPECT_FALSE(handlers[0]->removed);
  EXPECT_DOUBLE_EQ(physics().linearVelocity(*a)->y, 0);
  engine->loop().runFor(500);
  EXPECT_GT(a->y(), 150);  // and falls again once let go
}

TEST_F(DraggableTest, KeepsTheOffsetFromTheFingerOnTheAllowedAxes) {
  struct Case {
    bool scrollX, scrollY;
    double x, y;
  };
  for (Case c : {Case{true, true, 120, 115}, Case{false, true, 100, 115},
                 Case{true, false, 120, 100}, Case{false, false, 100, 100}}) {
    auto a = sign(100, 100, false);
    handlers.back()->scrollX = c.scrollX;
    handlers.back()->scrollY = c.scrollY;
    touch("began", 90, 110);  // 10 left of and 10 below the centre
    touch("moved", 110, 125);
    EXPECT_DOUBLE_EQ(a->x(), c.x) << c.scrollX << c.scrollY;
    EXPECT_DOUBLE_EQ(a->y(), c.y) << c.scrollX << c.scrollY;
    touch("ended", 110, 125);
    a->removeSelf();
  }
}

TEST_F(DraggableTest, SendsEachPhaseAsOnDragOneTurnLaterWithTheHandlerAsSource) {
  sign(100, 100);
  engine->touch("began", 100, 100);
  EXPECT_TRUE(events.empty());
  engine->loop().turn();
  engine->loop().turn();
  touch("moved", 110, 120);
  touch("ended", 110, 120);
  ASSERT_EQ(events.size(), 3u);
  const char* phases[] = {"began", "moved", "ended"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(events[i].get("name").asText(), "onDrag");
    EXPECT_EQ(events[i].get("phase").asText(), phases[i]);
    EXPECT_EQ(events[i].get("source").asObject(), handlers[0]);
  }
  EXPECT_DOUBLE_EQ(events[1].get("y").asNumber(), 120);
  EXPECT_DOUBLE_EQ(events[1].get("yStart").asNumber(), 100);
}

TEST_F(DraggableTest, LetsTheTouchThroughToObjectsBeneath) {
  auto under = std::make_shared<kiln::Rect>(480, 800);
  under->setPosition(240, 400);
  engine->stage().root()->insert(under);
  int beneath = 0;
  under->addEventListener("touch", [&](kiln::TouchEvent&) { return ++beneath, true; });
  sign(100, 100);
  touch("began", 100, 100);
  EXPECT_EQ(beneath, 1);
}

TEST_F(DraggableTest, ATouchEndingOverAnotherObjectMovesAndReleasesTheSignItBeganOn) {
  auto a = sign(100, 100);
  auto b = sign(300, 100, false);
  touch("began", 100, 100);
  // A jump past the sign: the finger is over the other object, whose handler moves this one.
  touch("moved", 300, 100);
  EXPECT_DOUBLE_EQ(a->x(), 300);
  EXPECT_DOUBLE_EQ(b->x(), 300);
  a->setPosition(200, 300);  // carried away from under the finger
  touch("ended", 300, 100);
  EXPECT_TRUE(physics().hasBody(*a));
  EXPECT_FALSE(physics().hasBody(*b));
  EXPECT_TRUE(cDraggable::state().dragObj.expired());
}

// A list's handler over a sign's (touches pass through): the touch begins on both, and its
// focus goes to the last, the sign's. The lift reaches the sign alone, yet both end: the list
// gets its "ended" (a paused list starts again), the sign its body.
TEST_F(DraggableTest, ATouchThatBeganOnTwoHandlersEndsOnBoth) {
  auto below = sign(100, 100);
  auto list = std::make_shared<kiln::Rect>(200, 200);
  list->setPosition(100, 100);
  engine->stage().root()->insert(list);
  auto listHandler = cDraggable::create(list);
  listHandler->usePhysics = false;
  std::vector<std::string> listPhases;
  listHandler->addListener(
      "onDrag", [&](const kiln::Table& e) { listPhases.push_back(e.get("phase").asText()); });
  for (const char* end : {"ended", "cancelled"}) {
    SCOPED_TRACE(end);
    listPhases.clear();
    touch("began", 100, 100);
    EXPECT_FALSE(physics().hasBody(*below));
    touch(end, 100, 100);
    EXPECT_EQ(listPhases, (std::vector<std::string>{"began", end}));
    EXPECT_TRUE(physics().hasBody(*below));
    EXPECT_TRUE(cDraggable::state().held.empty());
  }
  // A touch whose end reached no handler is forgotten when the next one begins.
  cDraggable::state().held[0] = {-1, {listHandler}};
  listPhases.clear();
  touch("began", 100, 100);
  touch("ended", 100, 100);
  EXPECT_EQ(listPhases, (std::vector<std::string>{"began", "ended"}));
}

// A flick: each move lands far past the sign, over nothing that listens, and the finger lifts
// there. The sign takes the touch's focus as the finger goes down, so it follows and then falls.
TEST_F(DraggableTest, AHeldSignFollowsAFingerFasterThanItAndFallsWhenLetGo) {
  auto a = sign(100, 100);
  touch("began", 100, 100);
  touch("moved", 300, 400);
  touch("moved", 420, 700);
  EXPECT_DOUBLE_EQ(a->x(), 420);
  EXPECT_DOUBLE_EQ(a->y(), 700);
  touch("ended", 20, 20);  // a lift away from the sign still lets it go
  ASSERT_TRUE(physics().hasBody(*a));
  EXPECT_TRUE(cDraggable::state().dragObj.expired());
  engine->loop().runFor(500);
  EXPECT_GT(a->y(), 700);
}

// Taken off the display while held (carried off the screen): the lift gives it no body and
// warns of nothing.
TEST_F(DraggableTest, AnObjectTakenAwayWhileHeldGetsNoBodyAtTheLift) {
  std::vector<std::string> engineLog;
  kiln::setLogSink([&](kiln::LogLevel, const std::string& m) { engineLog.push_back(m); });
  auto a = sign(100, 100);
  touch("began", 100, 100);
  a->removeSelf();
  touch("ended", 100, 100);
  EXPECT_FALSE(physics().hasBody(*a));
  EXPECT_FALSE(handlers[0]->removed);
  EXPECT_EQ(engineLog, std::vector<std::string>{});
}

TEST_F(DraggableTest, GivesNoBodyToAnObjectThatHadNone) {
  auto a = sign(100, 100, false);
  touch("began", 100, 100);
  EXPECT_FALSE(handlers[0]->removed);
  touch("ended", 100, 100);
  EXPECT_FALSE(physics().hasBody(*a));
}

TEST_F(DraggableTest, NeedsAnObject) {
  EXPECT_EQ(thrown([] { cDraggable::create(nullptr); }), "cDraggable: missing display object");
}

}  // namespace
}  // namespace vexmap::testing
