/*
 * Drives warning popups through their life on a headless engine: they slide in, wait, close on a
 * tap or a dismissal, and send a close event to a listener. Time moves when a test calls runTo
 * with an absolute engine time, so a popup shown later than 0 needs its start added to the
 * constants below. Taps go in through the engine, and the counters of the scene beneath tell
 * whether one got past the popup. Results are read back from the popup's fields, the shared popup
 * layer, the log and the trace.
 */
#include "vexmap/widget/cWarning.h"

#include <gtest/gtest.h>

#include "kiln/display/text.h"
#include "popup_fixture.h"
#include "vexmap/widget/cMultiLineText.h"

namespace vexmap {
namespace {

using testing::thrown;

// The sign arrives at 800 ms (veil 400, sign 400); closing takes as long again.
constexpr double kArrived = 800;
// Counted for a tap made right on arrival. The tests tap at 801, so the closing ends at 1601: the
// popup is still there at kClosed - 1 and gone at kClosed + 1.
constexpr double kClosed = 1600;

class WarningTest : public testing::PopupTest {};

TEST_F(WarningTest, SlidesInOverTheSceneWithTheMessageOnTheSignAndTheCaptionBelow) {
  const cScreen& screen = utility::Screen();
  auto popup = cWarning::show("Mind the gap between your ears");
  ASSERT_EQ(popups()->numChildren(), 1u);
  EXPECT_EQ(popups()->child(0), popup);
  EXPECT_EQ(engine->stage().findById("popup"), popup);
  EXPECT_TRUE(popup->inAnim);
  EXPECT_EQ(popup->objects.overlay->alpha(), 0);
  EXPECT_EQ(popup->objects.overlay->width(), 100);
  EXPECT_GT(popup->objects.sign->contentBounds().yMin, screen.y + screen.h);  // below the screen

  runTo(400);
  EXPECT_NEAR(popup->objects.overlay->alpha(), 0.6, 1e-9);
  EXPECT_EQ(popup->objects.overlay->width(), screen.w);
  EXPECT_EQ(popup->objects.overlay->height(), screen.h);
  runTo(kArrived + 1);
  EXPECT_FALSE(popup->inAnim);
  EXPECT_NEAR(centreY(popup->objects.sign), screen.Centre.y, 1e-6);
  EXPECT_EQ(soundsPlayed(), (std::vector<std::string>{"audio/traffic/caroops.mp3"}));
  EXPECT_EQ(linesOf({"showing warning: ", "displayed"}),
            (std::vector<std::string>{"showing warning: Mind the gap between your ears",
                                      "displayed warning"}));

  // Picture, message, caption: the message wrapped inside the sign's face, the caption under it,
  // one caption height below the picture's bottom.
  const auto& sign = *popup->objects.sign;
  ASSERT_EQ(sign.numChildren(), 3u);
  kiln::Bounds picture = sign.child(0)->contentBounds();
  EXPECT_NEAR(picture.width(), 250 * cWarning::scaleValue, 1e-9);
  auto message = std::dynamic_pointer_cast<cMultiLineText>(sign.child(1));
  ASSERT_TRUE(message);
  EXPECT_GT(message->numChildren(), 1u);
  kiln::Bounds text = message->contentBounds();
  // The sign's face is taken as the picture less a margin. For a picture 200 wide and 200 high at
  // the origin, the text must lie between 20 and 180 across and between 50 and 190 down.
  EXPECT_GE(text.xMin, picture.xMin + 0.1 * picture.width());
  EXPECT_LE(text.xMax, picture.xMax - 0.1 * picture.width());
  EXPECT_NEAR(text.xMin + text.xMax, picture.xMin + picture.xMax, 1e-6);  // centred across
  EXPECT_GE(text.yMin, picture.yMin + 0.25 * picture.height());  // below the warning triangle
  EXPECT_LE(text.yMax, picture.yMax - 0.05 * picture.height());
  auto caption = std::dynamic_pointer_cast<kiln::Text>(sign.child(2));
  ASSERT_TRUE(caption);
  EXPECT_EQ(caption->text(), "tap anywhere to close");
  EXPECT_TRUE(caption->style().bold);
  kiln::Bounds below = caption->contentBounds();
  EXPECT_NEAR(below.yMin - picture.yMax, below.height(), 1e-6);
  EXPECT_NEAR(below.xMin + below.xMax, picture.xMin + picture.xMax, 1e-6);
}

// Upright, the sign keeps its size; on a turned screen it shrinks, caption and all, to stand
// between the rows of buttons at the screen's top and bottom.
TEST_F(WarningTest, OnALowScreenTheSignAndItsCaptionKeepClearOfTheButtonRows) {
  struct Case {
    cScreen screen;
    bool shrinks;
  };
  for (const Case& c :
       {Case{{0, 0, 480, 800, {240, 400}}, false}, Case{{0, 0, 800, 480, {400, 240}}, true}}) {
    SCOPED_TRACE(c.screen.w);
    // Screen() gives a reference to state shared with the popup code, so the size has to be
    // replaced before show lays the sign out. The next test's SetUp computes it afresh through
    // utility::init().
    utility::Screen() = c.screen;
    auto popup = cWarning::show("The default nag is not the one to post to facebook !!");
    // The second case begins at 801, not 0, so the time is counted from now: 801 + 801 = 1602.
    runTo(engine->now() + kArrived + 1);
    const auto& sign = *popup->objects.sign;
    EXPECT_EQ(sign.xScale() < 1, c.shrinks);
    kiln::Bounds whole = sign.contentBounds();
    EXPECT_GE(whole.yMin, c.screen.y + cWarning::buttonRows - 1e-6);
    EXPECT_LE(sign.child(2)->contentBounds().yMax,
              c.screen.y + c.screen.h - cWarning::buttonRows + 1e-6);
    EXPECT_NEAR(centreY(popup->objects.sign), c.screen.Centre.y, 1e-6);
    popup->removeSelf();
  }
}

TEST_F(WarningTest, TapsWhileSlidingAreSwallowedAndTheFirstAfterArrivalCloses) {
  std::vector<double> closedAt;
  auto popup = cWarning::show("Stop", "onDone", cListener([&](const kiln::Table& e) {
                                EXPECT_EQ(e.get("name").asText(), "onDone");
                                // The popup must have left the layer before its listener is
                                // called.
                                EXPECT_TRUE(popups()->numChildren() == 0);
                                closedAt.push_back(engine->now());
                              }));
  // Two moments while the veil grows and two while the sign rises, the last 1 ms before arrival.
  // At 1 ms the veil does not yet reach the corner at (5, 5), but the scene must hear nothing
  // there either.
  for (double t : {1.0, 200.0, 600.0, kArrived - 1}) {
    runTo(t);
    tapCentreAndCorner();
    engine->touch("began", 5, 5);
    engine->touch("ended", 5, 5);
  }
  EXPECT_TRUE(popup->inAnim);
  runTo(kArrived + 1);
  ASSERT_FALSE(popup->inAnim);
  tapCentreAndCorner();  // the first closes, the second is swallowed by the closing popup
  EXPECT_TRUE(popup->inAnim);
  // The closing began at 801 and ends at 1601, so 1100 and 1599 both fall within it. Taps there
  // must neither reach the scene nor start a second closing.
  for (double t : {kArrived + 300, kClosed - 1}) {
    runTo(t);
    tapCentreAndCorner();
  }
  EXPECT_EQ(popup->parent(), popups());
  EXPECT_EQ(linesOf({"closing"}).size(), 1u);
  EXPECT_EQ(sceneTaps, 0);
  EXPECT_EQ(sceneTouches, 0);

  runTo(kClosed + 1);
  EXPECT_TRUE(popup->isRemoved());
  EXPECT_FALSE(engine->stage().findById("popup"));
  ASSERT_EQ(closedAt.size(), 1u);
  EXPECT_EQ(linesOf({"closed"}), (std::vector<std::string>{"closed warning"}));
  EXPECT_EQ(popupLines(),
            (std::vector<std::string>{"popup.show warning Stop", "popup.close warning Stop"}));
  engine->tap(5, 5);  // the screen is the scene's again
  EXPECT_EQ(sceneTaps, 1);
}

TEST_F(WarningTest, WithoutAnEventNameTheDefaultCloseEventFindsNoListener) {
  cWarning::show("Nobody listens");
  runTo(kArrived + 1);
  engine->tap(5, 5);
  runTo(kClosed + 10);
  EXPECT_EQ(popups()->numChildren(), 0u);
  // contains compares whole messages, not beginnings as linesOf does, so the default event name
  // has to match too.
  EXPECT_TRUE(contains(messages("WARN"), "no event listeners at all! event wasonWarningClosed"));
}

TEST_F(WarningTest, TwoWarningsStackAndCloseIndependently) {
  auto first = cWarning::show("first");
  runTo(100);
  auto second = cWarning::show("second");
  ASSERT_EQ(popups()->numChildren(), 2u);
  EXPECT_EQ(popups()->child(1), second);  // above the older one
  EXPECT_EQ(engine->stage().findById("popup"), second);
  // The id "popup" belongs to the topmost warning. The older one gives it up while covered, so
  // that findById finds the newer, and takes it back once that has gone.
  EXPECT_EQ(first->id(), "");

  runTo(100 + kArrived + 1);
  engine->tap(5, 5);  // reaches the topmost only
  EXPECT_TRUE(second->inAnim);
  EXPECT_FALSE(first->inAnim);
  runTo(100 + kClosed + 1);
  EXPECT_TRUE(second->isRemoved());
  EXPECT_FALSE(first->isRemoved());
  EXPECT_EQ(engine->stage().findById("popup"), first);  // taken back by the one below

  engine->tap(5, 5);
  // The first warning began closing at 1701, so its 800 ms end at 2501, which is 100 + 1600 + 801.
  runTo(100 + kClosed + 801);
  EXPECT_TRUE(first->isRemoved());
  EXPECT_EQ(popupLines(),
            (std::vector<std::string>{"popup.show warning first", "popup.show warning second",
                                      "popup.close warning second", "popup.close warning first"}));
  EXPECT_EQ(sceneTaps, 0);
}

// The screen that showed a warning is left: the warning goes at once, whether it was sliding
// in, waiting or sliding away, tells its listener once, and leaves the screen free.
TEST_F(WarningTest, ADismissedWarningGoesAtOnceAndSendsItsCloseEventOnce) {
  struct Case {
    const char* when;
    double at;
    bool tapFirst;  // a tap after arrival has started the closing
  } cases[] = {{"sliding in", 300, false},
               {"waiting", kArrived + 1, false},
               {"sliding away", kArrived + 300, true}};
  double start = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    // The trace and the tap counter gather over the whole test, so they are emptied here for the
    // exact counts below to hold for one case.
    trace.lines.clear();
    sceneTaps = 0;
    int closed = 0;
    auto popup = cWarning::show("Gone", "onDone", cListener([&](const kiln::Table&) { ++closed; }));
    if (c.tapFirst) {
      runTo(start + kArrived + 1);
      engine->tap(5, 5);
    }
    runTo(start + c.at);
    popup->dismiss();
    EXPECT_TRUE(popup->isRemoved());
    EXPECT_FALSE(engine->stage().findById("popup"));
    popup->dismiss();  // twice is as once
    // Another 1610 ms passes the end of any slide that was under way, so an event sent late by a
    // leftover transition would raise closed to 2. The next case shows its warning at this same
    // time.
    start = engine->now() + kClosed + 10;
    runTo(start);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(popupLines(),
              (std::vector<std::string>{"popup.show warning Gone", "popup.close warning Gone"}));
    engine->tap(5, 5);
    EXPECT_EQ(sceneTaps, 1);
  }
}

TEST_F(WarningTest, ASignThatCannotBeLoadedStopsAndLeavesNoVeilBehind) {
  std::filesystem::remove(root / "resources/images/emptysign.png");
  EXPECT_EQ(thrown([] { cWarning::show("lost"); }),
            "popup: cannot load picture images/emptysign.png");
  // A veil left behind would swallow the scene's taps, so the layer must be empty and the tap
  // below must get through.
  EXPECT_EQ(popups()->numChildren(), 0u);
  EXPECT_TRUE(popupLines().empty());
  engine->tap(5, 5);
  EXPECT_EQ(sceneTaps, 1);
}

}  // namespace
}  // namespace vexmap
