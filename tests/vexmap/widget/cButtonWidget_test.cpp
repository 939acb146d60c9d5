#include "vexmap/widget/cButtonWidget.h"

#include <gtest/gtest.h>

#include "kiln/display/shapes.h"
#include "vexmap/widget/cToggleWidget.h"
#include "widget_fixture.h"

namespace vexmap {
namespace {

using testing::kStacked;
using testing::thrown;

// What a press listener saw when the press arrived.
struct Press {
  double t;
  cButtonWidget* target;
  bool toggled;  // the target's picture
  bool paused;   // the target's taps
  bool operator==(const Press&) const = default;
};

class ButtonTest : public testing::WidgetTest {
 protected:
  std::vector<Press> presses;

  // A listener for one event name that records each press.
  cListener recorder() {
    return cListener([this](const kiln::Table& e) {
      auto target = e.get("target").as<cButtonWidget>();
      presses.push_back(
          {engine->now(), target.get(), target && target->getToggled(), target && target->paused});
    });
  }
  std::shared_ptr<cButtonWidget> button(double x, double y, const char* eventName = "onPress") {
    auto b = place(cButtonWidget::create(kStacked), x, y);
    if (std::string(eventName) != "onPress") b->eventName = eventName;
    b->addListener(eventName, recorder());
    return b;
  }
};

TEST_F(ButtonTest, ATapShowsThePressedPictureForTheDelayThenThePressArrivesAtRest) {
  cButtonWidget::state().classDelay = 300;
  auto b = button(100, 100);
  EXPECT_EQ(b->eventName, "onPress");
  EXPECT_EQ(thrown([&] { b->addListener("onToggle", recorder()); }),
            "listener exists for : onToggle");  // the button listens to itself
  double t0 = engine->now();
  tapOn(b);
  EXPECT_TRUE(b->getToggled());
  engine->loop().turn();  // "onToggle" reaches the button: the timer starts
  turnAt(t0 + 299);
  EXPECT_TRUE(b->getToggled());
  EXPECT_TRUE(b->paused);
  turnAt(t0 + 300);
  EXPECT_FALSE(b->getToggled());
  EXPECT_TRUE(presses.empty());  // sent now, delivered on the next turn
  engine->loop().turn();
  EXPECT_EQ(presses, (std::vector<Press>{{t0 + 300, b.get(), false, false}}));
  EXPECT_EQ(
      linesOf({"cToggleWidget", "cButtonWidget"}),
      (std::vector<std::string>{"cToggleWidget:tap", "cToggleWidget:toggling:true",
                                "cButtonWidget:onToggle", "cButtonWidget: timer started",
                                "cButtonWidget: timer fired", "cToggleWidget:toggling:false"}));
}

TEST_F(ButtonTest, TapsWhileThePressedPictureShowsGiveNoFurtherPress) {
  cButtonWidget::state().classDelay = 300;
  auto b = button(100, 100);
  double t0 = engine->now();
  tapOn(b);
  engine->loop().turn();
  for (double at : {1.0, 150.0, 299.0}) {
    turnAt(t0 + at);
    tapOn(b);
    EXPECT_TRUE(b->getToggled()) << at;
  }
  runTo(t0 + 1000);
  ASSERT_EQ(presses.size(), 1u);
  EXPECT_EQ(presses[0].t, t0 + 300);
  tapOn(b);  // at rest again: taps count
  runTo(t0 + 2000);
  ASSERT_EQ(presses.size(), 2u);
  EXPECT_EQ(presses[1].t, t0 + 1300);
}

TEST_F(ButtonTest, AButtonKeepsTheDelayItCopiedWhenMadeAndMayHaveItsOwn) {
  cButtonWidget::state().classDelay = 150;
  auto early = button(0, 0, "onEarly");
  cButtonWidget::state().classDelay = 300;
  auto late = button(0, 200, "onLate");
  auto own = button(0, 400, "onOwn");
  own->delay = 50;
  EXPECT_EQ(early->delay, 150);
  double t0 = engine->now();
  for (const auto& b : {early, late, own}) tapOn(b);
  runTo(t0 + 1000);
  EXPECT_EQ(presses, (std::vector<Press>{{t0 + 50, own.get(), false, false},
                                         {t0 + 150, early.get(), false, false},
                                         {t0 + 300, late.get(), false, false}}));
}

// What is drawn on top takes the tap: a control over a tappable object (a list's link row)
// keeps its taps, also while it is paused in its press cycle.
TEST_F(ButtonTest, ATapOnAButtonOrToggleStopsThereAndNeverReachesWhatLiesBeneath) {
  auto beneath = place(std::make_shared<kiln::Rect>(400, 400), 150, 150);
  int reached = 0;
  beneath->addEventListener("tap", [&](kiln::TouchEvent&) { return ++reached, false; });
  auto b = button(100, 100);
  auto toggle = place(cToggleWidget::create(kStacked), 100, 200);
  for (bool paused : {false, true}) {
    SCOPED_TRACE(paused ? "paused" : "at rest");
    b->paused = paused;
    toggle->paused = paused;
    tapOn(b);
    tapOn(toggle);
    runTo(engine->now() + 1000);
  }
  EXPECT_EQ(reached, 0);
  EXPECT_EQ(presses.size(), 1u);
  engine->tap(300, 300);  // beside both: the object beneath still takes its own taps
  EXPECT_EQ(reached, 1);
}

TEST_F(ButtonTest, AListenerThatPausesTheButtonKeepsItPaused) {
  auto b = place(cButtonWidget::create(kStacked), 100, 100);
  int pressed = 0;
  b->addListener("onPress", [&](const kiln::Table& e) {
    ++pressed;
    e.get("target").as<cButtonWidget>()->pause();
  });
  tapOn(b);
  runTo(engine->now() + 1000);
  tapOn(b);
  runTo(engine->now() + 1000);
  EXPECT_EQ(pressed, 1);
  EXPECT_TRUE(b->paused);
  EXPECT_FALSE(b->getToggled());
}

}  // namespace
}  // namespace vexmap
