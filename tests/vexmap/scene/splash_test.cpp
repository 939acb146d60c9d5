// The splash screen on the virtual clock, entered through the device start path.
#include "vexmap/scene/splash.h"

#include <gtest/gtest.h>

#include "kiln/audio/sound_file.h"
#include "startup_fixture.h"
#include "vexmap/app.h"
#include "vexmap/requires/AppGlobals.h"
#include "vexmap/requires/modules.h"

namespace vexmap {
namespace {

namespace fs = std::filesystem;

constexpr double F = 1500;  // the fade-in ends

class SplashTest : public testing::StartupTest {
 protected:
  void SetUp() override {
    testing::StartupTest::SetUp();
    linkAppAssets();
    makeEngine(/*simulator=*/false);
    ASSERT_TRUE(startApp(*engine, Options{}, &error)) << error;
    splash = std::dynamic_pointer_cast<cSplashScene>(cCards::getScene("splash"));
    ASSERT_TRUE(splash);
  }
  double titleAlpha() const { return splash->splashImage->alpha(); }
  void tapTitle() { engine->tap(240, 400); }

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
  EXPECT_EQ(plays[1].get("t").asNumber(), horn->durationMs);
  EXPECT_EQ(plays[1].get("file").asText(), "audio/traffic/honk.mp3");

  EXPECT_EQ(splash->LoadingImg, nullptr);
  runTo(F);
  EXPECT_EQ(titleAlpha(), 1);
  ASSERT_TRUE(splash->LoadingImg);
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
  EXPECT_EQ(entries("main"), std::vector<double>{7000});
}

TEST_F(SplashTest, ATouchBeforeTwoSecondsAfterTheFadeInIsIgnored) {
  runTo(F + 1000);
  tapTitle();
  runTo(F + 1500);
  EXPECT_EQ(titleAlpha(), 1);
  runTo(20000);
  EXPECT_EQ(entries("main"), std::vector<double>{7000});
}

TEST_F(SplashTest, AnAcceptedTouchFadesOutAtOnceAndABurstOfTapsEntersMainOnce) {
  runTo(F + 2000);
  tapTitle();  // at the earliest moment
  runTo(F + 2000 + 750);
  EXPECT_NEAR(titleAlpha(), 0.5, 0.02);
  tapTitle();
  tapTitle();
  runTo(F + 2000 + 1400);
  tapTitle();
  runTo(20000);
  EXPECT_EQ(entries("main"), std::vector<double>{5000});
  EXPECT_EQ(splash->Timeout_timer, 0u);
  EXPECT_EQ(cCards::history(), (std::vector<std::string>{"splash", "main"}));
}

}  // namespace
}  // namespace vexmap
