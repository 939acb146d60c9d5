/*
 * Checks the helper functions for text, angles, scaling, gravity, random choice, fonts and sprite
 * sheets, mostly through tables of inputs and expected answers. The plain TEST cases call helpers
 * that need no engine, while the UtilityTest cases call start() first to get a 480 x 800 engine
 * with the debug and utility modules loaded. The screen size, the global record and the random
 * generator are kept between calls, and resetModules() returns them to their initial state. Some
 * tables depend on the order of their rows, because the engine carries its state from one row to
 * the next.
 */
#include "vexmap/lib/utility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "app_fixture.h"
#include "vexmap/lib/hex_dec.h"

namespace vexmap {
namespace {

using testing::AppTest;
using testing::writeFile;

class UtilityTest : public AppTest {
 protected:
  // Called by each test rather than from SetUp, so that a test can ask for the simulator or start
  // again after resetModules().
  void start(bool simulator = false) {
    makeEngine(simulator);  // 480 x 800
    cDebug::load();
    utility::load();
  }
};

TEST(SplitString, PiecesEndWithTheirSeparator) {
  RunState run;  // the debug log it writes to
  struct Case {
    const char* text;
    std::vector<std::string> pieces;
  } cases[] = {
      {"a b", {"a ", "b"}},
      {"a.", {"a.", ""}},
      {"left,right", {"left,", "right"}},
      {"", {""}},
      {"a;;b", {"a;", ";", "b"}},
      {"one-two:three\tfour", {"one-", "two:", "three\t", "four"}},
      {"word", {"word"}},
  };
  for (const auto& c : cases) {
    auto pieces = utility::splitString(c.text);
    EXPECT_EQ(pieces, c.pieces) << c.text;
    // Separators stay on the piece they end, so joining the pieces must give the text back. The
    // join can't show the empty last piece that "a." yields, so the list itself is compared too.
    std::string joined;
    for (const auto& p : pieces) joined += p;
    EXPECT_EQ(joined, c.text);
  }
}

TEST(GetAngle, LiesAboveZeroAndUpTo360) {
  // The rows fit 180 + atan2(a, b) in degrees: (1, 1) gives 180 + 45 = 225. For (-0.0, -1) atan2
  // is -180 and the sum 0, which has to come out as 360 to stay in the range.
  struct Case {
    double a, b, angle;
  } cases[] = {{0, -1, 360}, {0, 1, 180}, {1, 0, 270}, {-1, 0, 90}, {-0.0, -1, 360}, {1, 1, 225}};
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(utility::getAngle(c.a, c.b), c.angle) << c.a << " " << c.b;
}

TEST(HexDec, ReadsHexadecimalDigitsOnly) {
  struct Case {
    const char* text;
    std::optional<double> value;
  } cases[] = {{"ff", 255},
               {"FF", 255},
               {"0", 0},
               {"1a2B", 0x1a2b},
               {"", std::nullopt},
               {"g1", std::nullopt},
               {"0x10", std::nullopt},
               {" 1", std::nullopt}};
  // Stricter than strtol in base 16, which would skip the blank of " 1", accept the prefix of
  // "0x10" and return 0 for an empty text.
  for (const auto& c : cases) EXPECT_EQ(hex_dec(c.text), c.value) << c.text;
}

TEST(TextHelpers, FindNoCaseAndDefaultValue) {
  // Positions count from 1: the P has index 6 in the text and the answer is 7.
  EXPECT_EQ(utility::FindNoCase("I say PLUM7 now", "plum7"), 7u);
  EXPECT_EQ(utility::FindNoCase("nothing here", "plum8"), std::nullopt);
  // Only nil gives way to the default; false is a value and is kept.
  EXPECT_EQ(utility::defaultValue(false, true), kiln::Value(false));
  EXPECT_EQ(utility::defaultValue(kiln::Value(), 3), kiln::Value(3));
}

TEST_F(UtilityTest, ScreenIsTheWholeDevice) {
  start();
  EXPECT_EQ(utility::Screen().w, 480);
  EXPECT_EQ(utility::Screen().h, 800);
  EXPECT_EQ(utility::Screen().Centre.x, 240);
  EXPECT_EQ(utility::Screen().Centre.y, 400);
}

TEST_F(UtilityTest, FittingAndCoveringOnlyEverEnlarge) {
  start();
  struct Case {
    double w, h, ratio;
    bool cover;
    double scale;
  } cases[] = {
      {100, 100, 0.8, false, 3.84},  // 80% of the width (384) is reached first
      {400, 700, 0.8, false, 1},     // already larger than 80% of the screen
      {100, 100, 0.8, true, 6.4},    // covers 80% of the height (640)
      {960, 1600, 1, true, 1},       // already covers the screen
      {0, 100, 1, false, 1},         // no width: nothing to enlarge
  };
  // The ratio is the share of the screen to fill. For 100 x 100 at 0.8 the width asks for 384 /
  // 100 = 3.84 and the height for 640 / 100 = 6.4; fitting takes the smaller, covering the larger.
  // A result below 1, such as 384 / 400 = 0.96, is raised to 1.
  for (const auto& c : cases) {
    auto box = std::make_shared<kiln::Rect>(c.w, c.h);
    c.cover ? utility::ScaleToScreen(box, c.ratio) : utility::FitToScreen(box, c.ratio);
    EXPECT_NEAR(box->xScale(), c.scale, 1e-9) << c.w << "x" << c.h;
    EXPECT_EQ(box->xScale(), box->yScale());
  }
  // scaleWidth also shrinks, unlike the two above: half the screen is 240, and 240 / 960 = 0.25.
  auto wide = std::make_shared<kiln::Rect>(960, 10);
  utility::scaleWidth(wide, 0.5);
  EXPECT_DOUBLE_EQ(wide->xScale(), 0.25);
}

TEST_F(UtilityTest, OffScreenLimitsAreStrict) {
  start();
  auto box = std::make_shared<kiln::Rect>(50, 40);
  struct Case {
    double x, y;
    bool off;
  } cases[] = {
      {-50, 100, true}, {-49, 100, false}, {479, 799, false}, {480, 100, true}, {100, -40, true}};
  // The box is 50 x 40 and placed by its top left corner. At x = -50 its right edge only touches
  // 0, which counts as off; at -49 one unit still shows. On the far side 479 is the last x that
  // counts as on screen.
  for (const auto& c : cases) {
    box->setPosition(c.x, c.y);
    EXPECT_EQ(utility::isOffScreen(box), c.off) << c.x << "," << c.y;
  }
}

TEST_F(UtilityTest, OverlayCentringAndRemovingChildren) {
  start();
  auto overlay = utility::makeOverlay();
  EXPECT_EQ(overlay->width(), 100);
  EXPECT_EQ(overlay->referencePoint(), kiln::ReferencePoint::Center);
  EXPECT_EQ(overlay->fill().r + overlay->fill().g + overlay->fill().b, 0);
  auto group = std::make_shared<kiln::Group>();
  group->insert(overlay);
  group->insert(std::make_shared<kiln::Rect>(5, 5));
  // The overlay is placed by its centre, so its x and y become the middle of the screen with no
  // half size to subtract.
  utility::moveToScreenCentre(overlay);
  EXPECT_EQ(overlay->x(), 240);
  EXPECT_EQ(overlay->y(), 400);
  utility::removeChildren(group);
  EXPECT_EQ(group->numChildren(), 0u);
}

TEST_F(UtilityTest, GravityFollowsOrientationAndTiltOnADevice) {
  start();
  auto& physics = engine->physics();
  struct Case {
    const char* orientation;
    double x, y;
  } cases[] = {{"landscapeLeft", 10, 0},
               {"portraitUpsideDown", 0, -10},
               {"landscapeRight", -10, 0},
               {"faceUp", -10, 0},
               {"portrait", 0, 10}};
  // The order of the rows matters: faceUp is no turn of the screen and must leave the (-10, 0)
  // that landscapeRight set just before.
  for (const auto& c : cases) {
    engine->orient(c.orientation);
    EXPECT_EQ(physics.gravity().x, c.x) << c.orientation;
    EXPECT_EQ(physics.gravity().y, c.y) << c.orientation;
  }
  // Tilt is scaled by 10 with y reversed, as screen y grows downwards: 0.5 gives 5 and -1 gives
  // 10.
  engine->tilt(0.5, -1);
  EXPECT_EQ(physics.gravity().x, 5);
  EXPECT_EQ(physics.gravity().y, 10);
}

// Started sideways, the content stands as the device did: a turn counts from there.
TEST_F(UtilityTest, GravityAfterASidewaysStartCountsTurnsFromTheStart) {
  start();
  engine->events().setStartOrientation("landscapeLeft");
  auto& physics = engine->physics();
  struct Case {
    const char* orientation;
    double x, y;
  } cases[] = {{"landscapeLeft", 0, 10},
               {"portraitUpsideDown", 10, 0},
               {"landscapeRight", 0, -10},
               {"portrait", -10, 0}};
  // Each row gives what the orientation one quarter turn earlier gives after an upright start:
  // portraitUpsideDown yields (10, 0) here, as landscapeLeft does there.
  for (const auto& c : cases) {
    engine->orient(c.orientation);
    EXPECT_EQ(physics.gravity().x, c.x) << c.orientation;
    EXPECT_EQ(physics.gravity().y, c.y) << c.orientation;
  }
}

TEST_F(UtilityTest, TheSimulatorIgnoresTiltAndItsAnswerIsKept) {
  start(/*simulator=*/true);
  EXPECT_TRUE(utility::isSimulator());
  auto before = engine->physics().gravity();
  // On a device this same tilt sets x to 5.
  engine->tilt(0.5, -1);
  EXPECT_EQ(engine->physics().gravity().x, before.x);
  globals().set("isSimulator", false);  // the kept answer, not the device, is what counts
  EXPECT_FALSE(utility::isSimulator());
}

TEST_F(UtilityTest, RandomChoicesReachEveryItem) {
  start();
  std::vector<int> items{1, 2, 3};
  std::set<int> seen;
  // With even draws, the chance that one of three items is missed in 100 tries is below one in
  // 10^16.
  for (int i = 0; i < 100; ++i) seen.insert(utility::getRandomItem(items));
  EXPECT_EQ(seen.size(), 3u);
  std::string effect = utility::randomGotoEffect();
  EXPECT_NE(std::find(utility::sceneEffects.begin(), utility::sceneEffects.end(), effect),
            utility::sceneEffects.end());
  // An empty list has no item to return and must raise an error, not index into nothing.
  EXPECT_THROW(utility::getRandomItem(kiln::List()), cError);
}

// A new run starts from what a process starts with: the same random draws (a test after one
// that drew sees the draws a test run alone sees), and a global record without the last run's
// values; the screen is computed again.
TEST_F(UtilityTest, ANewRunStartsTheDrawsTheRecordAndTheScreenAfresh) {
  auto draws = [] {
    std::vector<std::uint32_t> out;
    for (int i = 0; i < 8; ++i) out.push_back(utility::random()());
    return out;
  };
  start();
  // Drawn after start(), while the second list is drawn before the next start(); for the two to
  // match, start() itself must not draw.
  const auto first = draws();
  globals().set("left", "behind");
  ASSERT_EQ(utility::Screen().w, 480);
  resetModules();
  EXPECT_EQ(draws(), first);
  EXPECT_FALSE(globals().has("left"));
  EXPECT_EQ(utility::Screen().w, 0);
  start();
  EXPECT_EQ(utility::Screen().w, 480);
}

TEST_F(UtilityTest, FontsAreNativeOrResourceFiles) {
  start();
  cDebug::setLevel(DEBUG__INFO);
  // The content is no real font: validity rests on the file being there, not on what it holds.
  writeFile(root / "resources" / "fonts" / "road.ttf", "font");
  EXPECT_TRUE(utility::isValidFont("native.systemFont"));
  EXPECT_TRUE(utility::isValidFont("fonts/road.ttf"));
  EXPECT_FALSE(utility::isValidFont("fonts/none.ttf"));
  EXPECT_FALSE(utility::isValidFont(std::nullopt));
  // The whole ERROR and WARN logs are compared, so the two valid names must add nothing to them.
  EXPECT_EQ(messages("ERROR"), std::vector<std::string>{"font doesnt exist:fonts/none.ttf"});
  EXPECT_EQ(messages("WARN"), std::vector<std::string>{"isValidFont: no font name supplied:"});
}

// The smallest PNG the image probe reads: signature and header of a 64 x 32 picture.
std::string pngHeader() {
  std::string png = "\x89PNG\r\n\x1a\n";
  // The explicit length is needed because the literal contains zero bytes; without it the string
  // would end at the first one.
  png += std::string("\0\0\0\x0dIHDR", 8);
  png += std::string("\0\0\0\x40\0\0\0\x20\x08\x06\0\0\0", 13);
  png += std::string(4, '\0');
  return png;
}

TEST_F(UtilityTest, SpriteSetsOneFramePerName) {
  start();
  writeFile(root / "resources" / "images" / "parts.png", pngHeader());
  cFrameListModule parts = [] {
    return kiln::FrameList{{kiln::untrimmedFrame("dash.png", {0, 0, 32, 32}),
                            kiln::untrimmedFrame("wheel.png", {32, 0, 32, 32})}};
  };
  auto sets = utility::getSpriteSets("images/parts.png", parts);
  // Asserted before the lookups below, since operator[] would quietly add an empty entry for a
  // missing name.
  ASSERT_EQ(sets.size(), 2u);
  // Frames are numbered from 1 in the order of the list, and all names share one sheet.
  EXPECT_EQ(sets["wheel.png"].frame, 2);
  EXPECT_EQ(sets["dash.png"].sheet, sets["wheel.png"].sheet);

  cFrameListModule empty = [] { return kiln::FrameList{}; };
  // A frame 128 wide can't be cut from a picture 64 wide.
  cFrameListModule outside = [] {
    return kiln::FrameList{{kiln::untrimmedFrame("big.png", {0, 0, 128, 32})}};
  };
  struct Case {
    std::string image;
    cFrameListModule module;
    std::string message;
  } cases[] = {{"", parts, "no image file"},
               {"images/parts.png", nullptr, "no sprite data"},
               {"images/parts.png", empty, "no Spritesheetdata"},
               {"images/parts.png", outside, "bad spritesheet"},
               {"images/missing.png", parts, "bad spritesheet"}};
  // Every row has a single thing wrong, so its message shows which check turned it down.
  for (const auto& c : cases) {
    try {
      utility::getSpriteSets(c.image, c.module);
      ADD_FAILURE() << c.message;
    } catch (const cError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace vexmap
