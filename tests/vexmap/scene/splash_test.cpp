// The splash screen on the virtual clock, entered through the device start path.
#include "vexmap/scene/splash.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "kiln/audio/sound_file.h"
#include "startup_fixture.h"
#include "vexmap/app.h"
#include "vexmap/requires/AppGlobals.h"
#include "vexmap/requires/modules.h"

namespace vexmap {
namespace {

namespace fs = std::filesystem;

// Virtual-clock milliseconds. Times below are written as offsets from F: the untouched hand-over
// at 7000 is F + 4000 of waiting + 1500 of fade-out.
constexpr double F = 1500;  // the fade-in ends

// Starts the app before each test body, so a body begins at time 0 with the splash already entered
// and moves on by runTo.
class SplashTest : public testing::StartupTest {
 protected:
  void SetUp() override {
    testing::StartupTest::SetUp();
    linkAppAssets();
    makeEngine(/*simulator=*/false);
    ASSERT_TRUE(startApp(*engine, testing::offlineOptions(), &error)) << error;
    splash = std::dynamic_pointer_cast<cSplashScene>(cCards::getScene("splash"));
    ASSERT_TRUE(splash);
  }
  double titleAlpha() const { return splash->splashImage->alpha(); }
  void tapTitle() { engine->tap(240, 400); }

  // Keeps the scene object readable after main has taken over, as the timer check at 20000 needs.
  std::shared_ptr<cSplashScene> splash;
};

TEST_F(SplashTest, TheTitleFadesInToTwoHornsAndTheLoadingIndicatorBlinksAfterIt) {
  EXPECT_EQ(titleAlpha(), 0);
  runTo(F / 2);
  EXPECT_NEAR(titleAlpha(), 0.5, 0.02);
  std::string error;
  auto horn = kiln::probeSound((root / "resources/audio/traffic/honk.mp3").string(), &error);
  ASSERT_TRUE(horn) << error;
  auto plays = trace.of("sound.play");
  ASSERT_EQ(plays.size(), 2u);
  EXPECT_EQ(plays[0].get("t").asNumber(), 0);
  // The second horn starts at the very moment the first ends. Both plays are counted at F / 2 =
  // 750, so the clip has to be shorter than 750 ms.
  EXPECT_EQ(plays[1].get("t").asNumber(), horn->durationMs);
  EXPECT_EQ(plays[1].get("file").asText(), "audio/traffic/honk.mp3");

  EXPECT_EQ(splash->LoadingImg, nullptr);
  runTo(F);
  EXPECT_EQ(titleAlpha(), 1);
  ASSERT_TRUE(splash->LoadingImg);
  // The scene clears LoadingImg when it drops the indicator; this second reference lets the end of
  // the test ask whether the object itself was removed.
  auto indicator = splash->LoadingImg;
  runTo(F + 200);
  EXPECT_EQ(indicator->alpha(), 0);
  runTo(F + 400);
  EXPECT_EQ(indicator->alpha(), 1);
  runTo(F + 2000);
  EXPECT_EQ(splash->LoadingImg, nullptr);
  EXPECT_TRUE(indicator->isRemoved());
}

TEST_F(SplashTest, WithoutATouchTheFadeOutStartsFourSecondsAfterTheFadeInAndMainComesOnce) {
  runTo(F + 4000);
  EXPECT_EQ(titleAlpha(), 1);
  runTo(F + 4000 + 750);
  EXPECT_NEAR(titleAlpha(), 0.5, 0.02);
  runTo(20000);
  // Comparing the whole list checks both the time and that main was entered once.
  EXPECT_EQ(entries("main"), std::vector<double>{7000});
}

TEST_F(SplashTest, ATouchBeforeTwoSecondsAfterTheFadeInIsIgnored) {
  runTo(F + 1000);
  tapTitle();
  runTo(F + 1500);
  // Had the tap at 2500 been accepted, the title would already be fading here. Nor is it
  // remembered: main still comes at 7000.
  EXPECT_EQ(titleAlpha(), 1);
  runTo(20000);
  EXPECT_EQ(entries("main"), std::vector<double>{7000});
}

TEST_F(SplashTest, AnAcceptedTouchFadesOutAtOnceAndABurstOfTapsEntersMainOnce) {
  // The limit is inclusive: a tap at exactly 3500 counts, and the 1500 ms fade-out brings main at
  // 5000.
  runTo(F + 2000);
  tapTitle();  // at the earliest moment
  runTo(F + 2000 + 750);
  EXPECT_NEAR(titleAlpha(), 0.5, 0.02);
  tapTitle();
  tapTitle();
  // 100 ms before the fade-out ends, a late tap must neither restart it nor enter main again.
  runTo(F + 2000 + 1400);
  tapTitle();
  runTo(20000);
  EXPECT_EQ(entries("main"), std::vector<double>{5000});
  // The untouched time-out would have come at F + 4000 = 5500, after main was entered, so the
  // touch has to leave no timer pending.
  EXPECT_EQ(splash->Timeout_timer, 0u);
  EXPECT_EQ(cCards::history(), (std::vector<std::string>{"splash", "main"}));
}

// A picture of the splash that is missing or not a picture is logged and left out; the
// screen still moves on, by touch or by time.
struct BrokenPicture {
  // Becomes the test's name suffix, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  // Relative to resources, and repeated word for word in the expected warning.
  const char* file;
  bool broken;  // false: missing
  bool touch;   // a touch at the earliest moment, else the time-out
  double mainAt;
};

// Not derived from SplashTest, whose SetUp starts the app before a body could spoil the pictures.
class SplashWithoutAPictureTest : public testing::StartupTest,
                                  public ::testing::WithParamInterface<BrokenPicture> {};

TEST_P(SplashWithoutAPictureTest, IsLoggedAndLeftOutAndTheScreenGoesOn) {
  const BrokenPicture& c = GetParam();
  // The test overwrites and deletes these files, so it works on copies.
  copyAppAssets();
  // The picture and its copies for larger screens: any one of them would be shown.
  const std::string name = c.file;
  const std::string stem = name.substr(0, name.rfind('.')), ext = name.substr(name.rfind('.'));
  for (const std::string& copy : {name, stem + "@2x" + ext, stem + "@3x" + ext}) {
    fs::path file = root / "resources" / copy;
    if (c.broken) {
      testing::writeFile(file, "not a picture");
    } else {
      // Removing a file that does not exist is no error, so a picture without larger copies would
      // pass through here too.
      fs::remove(file);
    }
  }
  makeEngine(/*simulator=*/false);
  ASSERT_TRUE(startApp(*engine, testing::offlineOptions(), &error)) << error;
  runTo(F + 2000);
  if (c.touch) engine->tap(240, 400);
  runTo(20000);
  EXPECT_EQ(entries("main"), std::vector<double>{c.mainAt});
  auto warnings = messages("WARN");
  EXPECT_NE(std::find(warnings.begin(), warnings.end(),
                      std::string("splash: cannot load image ") + c.file),
            warnings.end());
  EXPECT_TRUE(messages("ERROR").empty());
}

// Missing pictures are paired with a touch (3500 + 1500 = 5000) and broken ones with the time-out
// (7000), so both ways out are tried for each picture.
INSTANTIATE_TEST_SUITE_P(
    Pictures, SplashWithoutAPictureTest,
    ::testing::Values(BrokenPicture{"MissingIndicator", "images/loading.jpg", false, true, 5000},
                      BrokenPicture{"BrokenIndicator", "images/loading.jpg", true, false, 7000},
                      BrokenPicture{"MissingTitle", "images/titles/splash.jpg", false, true, 5000},
                      BrokenPicture{"BrokenTitle", "images/titles/splash.jpg", true, false, 7000}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vexmap
