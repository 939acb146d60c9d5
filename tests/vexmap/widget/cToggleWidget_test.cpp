/*
 * Checks a two-picture toggle button: how its pictures are cut from a sheet and placed, and how
 * its state changes by code and by tap. Both ways flip which picture is visible, but only a tap
 * sends "onToggle", and that arrives on a later turn of the loop. The shared fixture records each
 * event beside the state the widget has at that moment, so a test must turn the loop before it
 * reads the record.
 */
#include "vexmap/widget/cToggleWidget.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "widget_fixture.h"

namespace vexmap {
namespace {

using testing::kSideBySide;
using testing::kStacked;
using testing::thrown;
using testing::WidgetTest;

// (state sent, picture toggled) of each "onToggle" as it arrives.
struct Heard {
  bool toggled;
  bool showing;
  // The defaulted comparison lets whole vectors of events be checked at once, order and count
  // included.
  bool operator==(const Heard&) const = default;
};

class ToggleTest : public WidgetTest {
 protected:
  std::shared_ptr<cToggleWidget> widget;
  std::vector<Heard> heard;

  void SetUp() override {
    WidgetTest::SetUp();
    widget = place(cToggleWidget::create(kStacked), 100, 100);
    widget->addListener("onToggle", [this](const kiln::Table& e) {
      // The widget is asked during delivery, so a message out of step with the picture would show
      // as an unequal pair.
      heard.push_back({e.get("toggled").asBool(), widget->getToggled()});
    });
  }
};

TEST_F(WidgetTest, BothLayoutsShowTheirTwoPicturesWithTopLeftCornersAtTheOrigin) {
  struct Case {
    const char* layout;
    std::function<std::shared_ptr<cToggleWidget>()> make;
    // Each rectangle is x, y, width, height within the sheet: the second picture starts at y 104
    // when stacked and at x 90 when side by side.
    kiln::IntRect rest, toggled;
  } cases[] = {
      {"stacked",
       [] { return cToggleWidget::create(kStacked); },
       {0, 0, 104, 104},
       {0, 104, 104, 104}},
      {"side by side",
       [] { return cToggleWidget::createHoriz(kSideBySide); },
       {0, 0, 90, 90},
       {90, 0, 90, 90}},
  };
  for (const auto& c : cases) {
    auto widget = place(c.make(), 20, 30);
    ASSERT_EQ(widget->numChildren(), 2u) << c.layout;
    EXPECT_EQ(widget->child(0), widget->untoggledImg) << c.layout;
    EXPECT_EQ(widget->child(1), widget->toggledImage) << c.layout;
    for (const auto& [sprite, rect] :
         {std::pair{widget->untoggledImg, c.rest}, std::pair{widget->toggledImage, c.toggled}}) {
      kiln::IntRect cut = sprite->sheet()->frame(sprite->frame()).textureRect;
      EXPECT_EQ(std::tuple(cut.x, cut.y, cut.w, cut.h), std::tuple(rect.x, rect.y, rect.w, rect.h))
          << c.layout;
      // Both pictures must cover the same place on the stage, whatever part of the sheet they come
      // from: stacked, each spans 20 to 124 across and 30 to 134 down.
      kiln::Bounds box = sprite->contentBounds();
      EXPECT_EQ(std::tuple(box.xMin, box.yMin, box.xMax, box.yMax),
                std::tuple(20.0, 30.0, 20.0 + rect.w, 30.0 + rect.h))
          << c.layout;
    }
    EXPECT_TRUE(widget->untoggledImg->isVisible()) << c.layout;
    EXPECT_FALSE(widget->toggledImage->isVisible()) << c.layout;
    EXPECT_FALSE(widget->getToggled()) << c.layout;
    EXPECT_FALSE(widget->paused) << c.layout;
  }
  EXPECT_EQ(thrown([] { cToggleWidget::createHoriz("images/buttons/none.png"); }),
            "couldnt create a spritesheet from file: images/buttons/none.png");
}

TEST_F(ToggleTest, ToggleFlipsWithoutAStateAndSetsWithOneAndSendsNothing) {
  struct Case {
    bool before;
    std::optional<bool> state;
    bool after;
  } cases[] = {
      {false, std::nullopt, true}, {true, std::nullopt, false}, {false, true, true},
      {true, true, true},          {false, false, false},       {true, false, false},
  };
  for (const auto& c : cases) {
    // This call only sets the starting state; the trace is cleared after it so that its own line
    // is not counted with the one under test.
    widget->toggle(c.before);
    trace.lines.clear();
    widget->toggle(c.state);
    EXPECT_EQ(widget->getToggled(), c.after);
    // Unequal visibility means exactly one picture is showing, whichever it is.
    EXPECT_NE(widget->untoggledImg->isVisible(), widget->toggledImage->isVisible());
    EXPECT_EQ(linesOf({"cToggleWidget"}),
              std::vector<std::string>{std::string("cToggleWidget:toggling:") +
                                       (c.after ? "true" : "false")});
  }
  // Events are delivered late, so the clock runs on before their absence proves anything.
  runTo(engine->now() + 100);
  EXPECT_TRUE(heard.empty());
}

TEST_F(ToggleTest, ATapFlipsAtOnceAndTheNewStateArrivesOnALaterTurn) {
  tapOn(widget);
  EXPECT_TRUE(widget->getToggled());
  EXPECT_TRUE(heard.empty());  // delivered after the tap's handler has returned
  engine->loop().turn();
  EXPECT_EQ(heard, (std::vector<Heard>{{true, true}}));
  tapOn(widget);
  engine->loop().turn();
  EXPECT_EQ(heard, (std::vector<Heard>{{true, true}, {false, false}}));
  EXPECT_EQ(linesOf({"cToggleWidget:tap"}).size(), 2u);
}

TEST_F(ToggleTest, APausedToggleIgnoresTapsUntilResumed) {
  widget->pause();
  tapOn(widget);
  runTo(engine->now() + 100);
  EXPECT_FALSE(widget->getToggled());
  EXPECT_TRUE(heard.empty());
  EXPECT_TRUE(linesOf({"cToggleWidget:tap"}).empty());
  widget->toggle();  // the state is switched by code whether paused or not
  EXPECT_TRUE(widget->getToggled());
  widget->resume();
  tapOn(widget);
  engine->loop().turn();
  // The switch by code made the state true without an event, so the tap after resuming turns it to
  // false and is the only one heard.
  EXPECT_EQ(heard, (std::vector<Heard>{{false, false}}));
}

}  // namespace
}  // namespace vexmap
