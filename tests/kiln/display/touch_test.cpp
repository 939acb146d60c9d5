#include <gtest/gtest.h>

#include "kiln/display/shapes.h"
#include "kiln/display/stage.h"

namespace kiln {
namespace {

struct TouchTest : ::testing::Test {
  Stage stage{480, 800};
  std::vector<std::string> got;

  std::shared_ptr<Rect> add(const std::shared_ptr<Group>& parent, double left, double top,
                            double size) {
    auto r = std::make_shared<Rect>(size, size);
    r->setPosition(left + size / 2, top + size / 2);
    parent->insert(r);
    return r;
  }
  void listen(const DisplayObjectRef& o, const std::string& name, const std::string& event,
              bool handles) {
    o->addEventListener(event, [this, name, handles](TouchEvent& e) {
      got.push_back(name + ":" + e.name + ":" + e.phase);
      return handles;
    });
  }
};

TEST_F(TouchTest, TapGoesTopmostFirstAndPassesBeneathUntilHandled) {
  auto bottom = add(stage.root(), 0, 0, 100);
  auto group = std::make_shared<Group>();
  stage.root()->insert(group);
  auto top = add(group, 0, 0, 100);
  listen(bottom, "bottom", "tap", true);
  listen(group, "group", "tap", false);
  listen(top, "top", "tap", false);
  stage.tap(50, 50, 0);
  EXPECT_EQ(got,
            (std::vector<std::string>{"top:tap:ended", "group:tap:ended", "bottom:tap:ended"}));
  got.clear();
  top->removeEventListeners("tap");
  listen(top, "top", "tap", true);  // now it consumes
  stage.tap(50, 50, 0);
  EXPECT_EQ(got, (std::vector<std::string>{"top:tap:ended"}));
}

TEST_F(TouchTest, HiddenObjectsAndEverythingInAHiddenGroupTakeNone) {
  auto group = std::make_shared<Group>();
  stage.root()->insert(group);
  auto inGroup = add(group, 0, 0, 100);
  auto hidden = add(stage.root(), 0, 0, 100);
  auto beneath = add(stage.root(), 0, 0, 100);
  stage.root()->insertAt(0, beneath);
  listen(inGroup, "inGroup", "tap", true);
  listen(hidden, "hidden", "tap", true);
  listen(beneath, "beneath", "tap", true);
  hidden->setVisible(false);
  group->setVisible(false);
  stage.tap(10, 10, 0);
  EXPECT_EQ(got, (std::vector<std::string>{"beneath:tap:ended"}));
}

TEST_F(TouchTest, HitTestFollowsRotationAndScaleOfGroups) {
  auto group = std::make_shared<Group>();
  group->setPosition(240, 400);
  group->setRotation(45);
  group->setScale(2, 1);
  stage.root()->insert(group);
  auto r = std::make_shared<Rect>(40, 10);  // centred on the group's origin
  r->setRotation(-45);
  group->insert(r);
  listen(r, "r", "tap", true);
  // A point on the object's own right end, mapped to the screen, is inside; far off it is not.
  Point onIt = r->localToContent({39, 5});
  stage.tap(onIt.x, onIt.y, 0);
  Point offIt = r->localToContent({39, 30});
  stage.tap(offIt.x, offIt.y, 0);
  EXPECT_EQ(got, (std::vector<std::string>{"r:tap:ended"}));
}

TEST_F(TouchTest, PhasesCarryTheStartAndAMovedTouchIsNoTap) {
  auto r = add(stage.root(), 0, 0, 300);
  std::vector<std::pair<double, double>> starts;
  r->addEventListener("touch", [&](TouchEvent& e) {
    got.push_back(e.phase);
    starts.emplace_back(e.xStart, e.yStart);
    return true;
  });
  listen(r, "r", "tap", true);
  stage.touch("began", 10, 10, 0);
  stage.touch("moved", 100, 10, 1);
  stage.touch("ended", 100, 10, 2);
  EXPECT_EQ(got, (std::vector<std::string>{"began", "moved", "ended"}));
  for (auto s : starts) EXPECT_EQ(s, std::make_pair(10.0, 10.0));
}

// A touch is a tap while it keeps within the slop of where it began, the slop itself
// included; one that went past it is none, even when it ends back where it began.
TEST_F(TouchTest, ATapAllowsTheSlopItselfAndNothingPastIt) {
  auto r = add(stage.root(), 0, 0, 300);
  int taps = 0;
  r->addEventListener("tap", [&](TouchEvent&) { return ++taps, true; });
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> path;  // moved..., then ended at the last
    bool tap;
  };
  const double slop = Stage::kTapSlop;
  for (const Case& c : std::vector<Case>{
           {"ends on the spot", {{100, 100}}, true},
           {"ends the slop away", {{100 + slop, 100}}, true},
           {"ends the slop away on a diagonal", {{100 + 0.6 * slop, 100 + 0.8 * slop}}, true},
           {"ends just past the slop", {{100 + slop + 0.01, 100}}, false},
           {"went past and came back", {{100, 100 + slop + 1}, {100, 100}}, false},
       }) {
    taps = 0;
    stage.touch("began", 100, 100, 0);
    double t = 1;
    for (auto [x, y] : c.path) stage.touch("moved", x, y, t++);
    stage.touch("ended", c.path.back().first, c.path.back().second, t);
    EXPECT_EQ(taps, c.tap ? 1 : 0) << c.name;
  }
}

TEST_F(TouchTest, FocusSendsTheRestOfATouchToOneObject) {
  auto a = add(stage.root(), 0, 0, 50);
  auto b = add(stage.root(), 200, 0, 50);
  a->addEventListener("touch", [&](TouchEvent& e) {
    got.push_back("a:" + e.phase);
    if (e.phase == "began") stage.setFocus(e.target);
    return true;
  });
  listen(b, "b", "touch", true);
  stage.touch("began", 10, 10, 0);
  stage.touch("moved", 210, 10, 1);
  stage.touch("ended", 210, 10, 2);
  stage.touch("began", 210, 10, 3);
  EXPECT_EQ(got, (std::vector<std::string>{"a:began", "a:moved", "a:ended", "b:touch:began"}));
}

// One screen swapped for another under a finger: the old screen's object acts when the finger
// goes down (at `changeOn`) and the new screen's object lies under the same point. The rest of
// that touch never reaches the new screen, and its lift is no tap there; the old screen's object
// still hears the end when it took the touch's focus. The next touch is an ordinary one.
TEST_F(TouchTest, ATouchBegunBeforeANewGenerationEndsWithoutATapOnWhatIsShownNow) {
  struct Case {
    const char* changeOn;  // the phase of the old screen's object that swaps the screens
    bool takesFocus;
    std::vector<std::string> expected;
  } cases[] = {
      {"began", false, {"old:touch:began"}},
      {"began", true, {"old:touch:began", "old:touch:moved", "old:touch:ended"}},
      // A button acting on its release: the lift is no tap on the screen it leads to.
      {"ended", false, {"old:touch:began", "old:touch:moved", "old:touch:ended"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.changeOn) + (c.takesFocus ? ", with focus" : ""));
    Stage fresh{480, 800};
    got.clear();
    auto oldScreen = std::make_shared<Group>();
    auto newScreen = std::make_shared<Group>();
    fresh.root()->insert(oldScreen);
    fresh.root()->insert(newScreen);
    newScreen->setVisible(false);
    auto old = add(oldScreen, 0, 0, 100);
    auto under = add(newScreen, 0, 0, 100);
    old->addEventListener("touch", [&, c](TouchEvent& e) {
      got.push_back("old:touch:" + e.phase);
      if (e.phase == "began" && c.takesFocus) fresh.setFocus(e.target);
      if (e.phase == c.changeOn) {
        oldScreen->setVisible(false);
        newScreen->setVisible(true);
        fresh.newGeneration();
      }
      return true;
    });
    listen(under, "new", "touch", false);
    listen(under, "new", "tap", true);
    fresh.touch("began", 50, 50, 0);
    fresh.touch("moved", 52, 50, 60);
    fresh.touch("ended", 52, 50, 120);
    EXPECT_EQ(got, c.expected);

    got.clear();
    fresh.touch("began", 50, 50, 200);
    fresh.touch("ended", 50, 50, 320);
    EXPECT_EQ(got,
              (std::vector<std::string>{"new:touch:began", "new:touch:ended", "new:tap:ended"}));
  }
}

TEST_F(TouchTest, AListenerRemovingObjectsBeneathStopsTheirDelivery) {
  auto bottom = add(stage.root(), 0, 0, 100);
  auto top = add(stage.root(), 0, 0, 100);
  listen(bottom, "bottom", "tap", true);
  top->addEventListener("tap", [&](TouchEvent&) {
    bottom->removeSelf();
    return false;
  });
  stage.tap(5, 5, 0);
  EXPECT_TRUE(got.empty());
}

TEST_F(TouchTest, FindByIdFindsTheTopmostShown) {
  auto a = add(stage.root(), 0, 0, 10);
  auto b = add(stage.root(), 0, 0, 10);
  a->setId("back");
  b->setId("back");
  EXPECT_EQ(stage.findById("back"), b);
  b->setVisible(false);
  EXPECT_EQ(stage.findById("back"), a);
  EXPECT_EQ(stage.findById("nothing"), nullptr);
}

}  // namespace
}  // namespace kiln
