// The page's reports in the engine's terms: the screen's turn, the motion sensor's reading (the
// same tilt the desktop's arrow keys give), the reading's throttle, the editor's text carried
// to the focused box within its limits, and where the editor stands over the box.
#include "kiln/backend/web/page_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "../../../support/headless_engine.h"
#include "kiln/widgets/text_box.h"

namespace kiln {
namespace {

constexpr double kG = 9.80665;

TEST(PageOrientation, TheScreensTypeThenItsAngleThenTheViewportsShape) {
  struct Case {
    const char* type;
    bool hasAngle;
    int angle;
    double w, h;
    const char* want;
  };
  const Case cases[] = {
      {"portrait-primary", false, 0, 390, 844, "portrait"},
      {"portrait-secondary", false, 0, 390, 844, "portraitUpsideDown"},
      {"landscape-primary", false, 0, 844, 390, "landscapeRight"},
      {"landscape-secondary", false, 0, 844, 390, "landscapeLeft"},
      // The type wins over an angle that says otherwise (a tablet's natural landscape is 0).
      {"landscape-primary", true, 0, 1024, 768, "landscapeRight"},
      // No screen.orientation: window.orientation's angle.
      {"", true, 0, 390, 844, "portrait"},
      {"", true, 90, 844, 390, "landscapeRight"},
      {"", true, -90, 844, 390, "landscapeLeft"},
      {"", true, 270, 844, 390, "landscapeLeft"},
      {"", true, 180, 390, 844, "portraitUpsideDown"},
      // Neither: the viewport's shape, which knows no upside down and no second landscape.
      {"", false, 0, 844, 390, "landscapeRight"},
      {"", false, 0, 390, 844, "portrait"},
      {"", false, 0, 500, 500, "portrait"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pageOrientation(c.type, c.hasAngle, c.angle, c.w, c.h), c.want)
        << c.type << " " << c.angle << " " << c.w << "x" << c.h;
}

TEST(MotionGravity, APhoneHeldSoReadsAsTheArrowKeysTiltTheDesktopsDevice) {
  // What a phone's sensor reports held each way (it reads the push that holds it up, +1 g
  // against gravity), and the desktop's device posed the same with the arrow keys and turns.
  struct Case {
    const char* pose;
    double x, y, z;  // accelerationIncludingGravity, m/s²
    double roll, pitch;
    int turns;
  };
  const double half = kG * std::sqrt(0.5);
  const Case cases[] = {
      {"upright", 0, kG, 0, 0, 0, 0},
      {"lying face up", 0, 0, kG, 0, 90, 0},
      {"right side down", -kG, 0, 0, 90, 0, 0},
      {"top leant away by 45", 0, half, half, 0, 45, 0},
      {"turned anticlockwise (landscapeRight)", kG, 0, 0, 0, 0, 1},
      {"turned clockwise (landscapeLeft)", -kG, 0, 0, 0, 0, 3},
      {"upside down", 0, -kG, 0, 0, 0, 2},
  };
  for (const auto& c : cases) {
    Gravity want = tiltedGravity(c.roll, c.pitch, c.turns);
    auto got = motionGravity(c.x, c.y, c.z);
    ASSERT_TRUE(got) << c.pose;
    EXPECT_NEAR(got->x, want.x, 1e-12) << c.pose;
    EXPECT_NEAR(got->y, want.y, 1e-12) << c.pose;
    EXPECT_NEAR(got->z, want.z, 1e-12) << c.pose;
  }
  auto upright = motionGravity(0, kG, 0);
  EXPECT_FALSE(std::signbit(upright->x)) << "no -0 passed on";
}

TEST(MotionGravity, AReadingLeftOutOrBeyondAnyHandIsNoTilt) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(motionGravity(nan, kG, 0));
  EXPECT_FALSE(motionGravity(0, nan, 0));
  EXPECT_FALSE(motionGravity(0, kG, nan));
  EXPECT_FALSE(motionGravity(inf, 0, 0));
  EXPECT_TRUE(motionGravity(8 * kG, 0, 0)) << "8 g, the limit, is a reading";
  EXPECT_FALSE(motionGravity(8.01 * kG, 0, 0));
  EXPECT_FALSE(motionGravity(0, 0, -8.01 * kG));
}

TEST(TiltThrottle, ReadingsThatBarelyMovedAreHeldBackUntilTheyAddUp) {
  TiltThrottle throttle;
  const double step = TiltThrottle::kStep;
  EXPECT_TRUE(throttle.take({0, -1, 0})) << "the first reading goes on";
  EXPECT_FALSE(throttle.take({0, -1, 0}));
  EXPECT_FALSE(throttle.take({step * 0.6, -1, 0}));
  // Still measured from the reading passed on, so a slow lean is not lost.
  auto moved = throttle.take({step * 1.2, -1, 0});
  ASSERT_TRUE(moved);
  EXPECT_DOUBLE_EQ(moved->x, step * 1.2);
  EXPECT_FALSE(throttle.take({step * 1.2, -1 + step * 0.5, 0}));
  EXPECT_TRUE(throttle.take({step * 1.2, -1, -step})) << "a step on z alone, exactly";
}

class EditorTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = testing::makeHeadlessEngine();
    TextBoxDef def = defaultTextBoxDef();
    def.width = 400;
    def.height = 200;
    box = TextBox::create(def);
    engine->stage().root()->insert(box);
    engine->keyboard().setFocus(box);
  }
  std::unique_ptr<Engine> engine;
  std::shared_ptr<TextBox> box;
};

TEST_F(EditorTextTest, EachChangeOfTheEditorReachesTheBox) {
  struct Step {
    const char* value;  // the editor's whole text after an input event
    const char* box;    // the box's text after it
  };
  const Step steps[] = {
      {"H", "H"},
      {"Hello", "Hello"},            // typed (or pasted) on the end
      {"Hello\nthé", "Hello\nthé"},  // a new line, and a character of two bytes
      {"Hello\nth", "Hello\nth"},    // one Backspace takes the two bytes
      {"Hel", "Hel"},                // several taken off at once
      {"Help", "Help"},              // a change within: the text anew
      {"Yelp", "Yelp"},
      {"", ""},         // everything deleted
      {"a\tb", "a b"},  // the box's own cleaning: a tab is a space
  };
  for (const auto& s : steps) {
    auto kept = applyEditorText(*engine, s.value);
    ASSERT_TRUE(kept) << s.value;
    EXPECT_EQ(*kept, s.box) << s.value;
    EXPECT_EQ(box->text(), s.box) << s.value;
  }
}

TEST_F(EditorTextTest, TheBoxsLimitsHoldAndTheEditorIsToldWhatTheBoxKept) {
  std::string full(TextBox::kMaxBytes, 'x');
  EXPECT_EQ(*applyEditorText(*engine, full), full) << "the cap itself";
  auto over = applyEditorText(*engine, full + "yz");
  ASSERT_TRUE(over);
  EXPECT_EQ(*over, full) << "past the cap: the editor is put back to the box's text";
  // A pasted text over the cap replaces the whole text and is cut at it.
  auto pasted = applyEditorText(*engine, std::string(TextBox::kMaxBytes + 5, 'q'));
  EXPECT_EQ(*pasted, std::string(TextBox::kMaxBytes, 'q'));
  EXPECT_EQ(*applyEditorText(*engine, "ok\x01\x7f"), "ok") << "no control characters";
}

TEST_F(EditorTextTest, NothingReachesABoxThatLostTheFocus) {
  engine->keyboard().clearFocus();
  EXPECT_FALSE(applyEditorText(*engine, "lost"));
  EXPECT_EQ(box->text(), "");
  engine->keyboard().setFocus(box);
  box->removeSelf();  // its screen went: the focus goes with it
  EXPECT_FALSE(applyEditorText(*engine, "gone"));
}

TEST(EditorPlace, TheEditorCoversTheBoxInCssPixelsUprightAndTurned) {
  // 480 x 800 content on a phone of three device pixels a CSS pixel, 390 x 650 CSS pixels.
  Presentation upright{480, 800, 0, 1170, 1950, Bounds::box(0, 0, 480, 800)};
  Bounds box = Bounds::box(0, 100, 480, 300);
  EditorPlace at = editorPlace(upright, box, 390, 650);
  EXPECT_NEAR(at.cssPerUnit, 390.0 / 480, 1e-9);
  EXPECT_NEAR(at.centreX, 195, 1e-9);
  EXPECT_NEAR(at.centreY, 250 * 390.0 / 480, 1e-9);
  EXPECT_NEAR(at.width, 390, 1e-9);
  EXPECT_NEAR(at.height, 300 * 390.0 / 480, 1e-9);
  EXPECT_EQ(at.degrees, 0);

  // Turned anticlockwise, in a viewport turned with it: the box stands along the left edge,
  // turned back a quarter; its size before turning is the same.
  Presentation turned{480, 800, 1, 1950, 1170, Bounds::box(0, 0, 480, 800)};
  EditorPlace side = editorPlace(turned, box, 650, 390);
  EXPECT_NEAR(side.cssPerUnit, 390.0 / 480, 1e-9);
  EXPECT_NEAR(side.centreX, 250 * 390.0 / 480, 1e-9);
  EXPECT_NEAR(side.centreY, 390 - 195, 1e-9);
  EXPECT_NEAR(side.width, 390, 1e-9);
  EXPECT_EQ(side.degrees, -90);
  EXPECT_EQ(editorPlace({480, 800, 2, 1170, 1950, {}}, box, 390, 650).degrees, 180);
  EXPECT_EQ(editorPlace({480, 800, -1, 1950, 1170, {}}, box, 650, 390).degrees, 90);
}

}  // namespace
}  // namespace kiln
