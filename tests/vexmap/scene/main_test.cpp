// The main screen on the virtual clock: the device start path over the app's own assets, driven
// the way a player and the script driver do.
#include "vexmap/scene/main.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "kiln/script/script.h"
#include "startup_fixture.h"
#include "vexmap/lib/cAds.h"
#include "vexmap/obj/cMainOptions.h"

namespace vexmap {
namespace {

constexpr double kMainAt = 7000;  // the splash hands over without a touch

class MainSceneTest : public testing::StartupTest {
 protected:
  void SetUp() override {
    testing::StartupTest::SetUp();
    linkAppAssets();
  }
  // Starts on the device path and waits for the main screen.
  void startOnMain() {
    ASSERT_TRUE(start(/*simulator=*/false)) << error;
    runTo(kMainAt);
    ASSERT_EQ(cCards::getCurrentSceneName(), "main");
    main = std::dynamic_pointer_cast<cMainScene>(cCards::getScene("main"));
    ASSERT_TRUE(main);
  }
  // The files of the sound.play lines from `since` on, in order.
  std::vector<std::string> played(double since = 0) const {
    std::vector<std::string> out;
    for (const auto& line : trace.of("sound.play"))
      if (line.get("t").asNumber() >= since) out.push_back(line.get("file").asText());
    return out;
  }
  std::size_t count(const std::vector<std::string>& files, const std::string& file) const {
    return static_cast<std::size_t>(std::count(files.begin(), files.end(), file));
  }
  std::vector<std::string> nagAnalytics() const {
    std::vector<std::string> out;
    for (const auto& line : trace.of("analytics"))
      if (line.get("text").asText().rfind("playing Nag:", 0) == 0)
        out.push_back(line.get("text").asText());
    return out;
  }
  bool carShown() const { return main->objects.nagger->objs.car->isVisible(); }
  double dashY() const { return main->objects.nagger->objs.dash->y(); }

  std::shared_ptr<cMainScene> main;
};

TEST_F(MainSceneTest, TheSplashHandsOverToTheMainScreenWithTheNavigatorAndTheBanner) {
  startOnMain();
  EXPECT_EQ(cCards::history(), (std::vector<std::string>{"splash", "main"}));
  EXPECT_EQ(entries("main"), std::vector<double>{kMainAt});
  for (const char* id : {"nagButton", "hoodRelease", "banner"})
    EXPECT_TRUE(engine->stage().findById(id)) << id;
  ASSERT_FALSE(trace.of("ad.show").empty());
  EXPECT_EQ(trace.of("ad.show").back().get("t").asNumber(), kMainAt);
  EXPECT_FALSE(main->optionsOpen);
  engine->loop().runFor(150);  // the car, built at the first entry, sinks out of view
  EXPECT_FALSE(carShown());
}

TEST_F(MainSceneTest, ANagPlaysADirectionThenANagAndASecondTapMeanwhileDoesNothing) {
  startOnMain();
  double tap = engine->now();
  script("tap-id nagButton\nwait 700\ntap-id nagButton\nwait 15000\n");
  auto sounds = played(tap);
  ASSERT_EQ(sounds.size(), 2u);
  EXPECT_EQ(sounds[0].rfind("audio/directions/", 0), 0u) << sounds[0];
  EXPECT_EQ(sounds[1].rfind("audio/nags/", 0), 0u) << sounds[1];
  EXPECT_EQ(nagAnalytics().size(), 1u);
  EXPECT_FALSE(carShown());
  EXPECT_EQ(dashY(), main->objects.nagger->objs.dashY);
  // Back at rest: the next tap plays the next nag.
  script("tap-id nagButton\nwait 15000\n");
  EXPECT_EQ(nagAnalytics().size(), 2u);
}

TEST_F(MainSceneTest, TheBonnetReleaseOpensTheOverlayAndItsBackButtonClosesItAndLowersTheCar) {
  startOnMain();
  double tap = engine->now();
  script("tap-id hoodRelease\nwait 2000\n");
  EXPECT_TRUE(main->optionsOpen);
  EXPECT_FALSE(main->inAnim);
  EXPECT_TRUE(main->objects.nagger->paused);
  auto opened = played(tap);
  EXPECT_EQ(count(opened, "audio/effect/hoodopen.mp3"), 1u);
  EXPECT_EQ(count(opened, "audio/effect/whoosh.mp3"), 3u);
  for (const char* id : {"optSounds", "optFacebook", "optInfo", "optBack"})
    EXPECT_TRUE(engine->stage().findById(id)) << id;

  double back = engine->now();
  script("tap-id optBack\nwait 3000\n");
  auto closed = played(back);
  EXPECT_EQ(count(closed, "audio/effect/chink.mp3"), 3u);
  EXPECT_EQ(count(closed, "audio/effect/hoodclose.mp3"), 1u);
  EXPECT_FALSE(main->optionsOpen);
  EXPECT_FALSE(main->objects.optionsGroup);
  EXPECT_FALSE(engine->stage().findById("optBack"));
  EXPECT_FALSE(main->objects.nagger->paused);
  EXPECT_FALSE(main->objects.nagger->objs.car->isOpen);
  EXPECT_FALSE(carShown());
  EXPECT_EQ(dashY(), main->objects.nagger->objs.dashY);
}

TEST_F(MainSceneTest, TheMenuKeyOpensTheOverlayOnceAndTheBackKeyIsHandledOnlyWhileItIsOpen) {
  startOnMain();
  EXPECT_FALSE(engine->key("back"));  // the platform's own handling applies
  double menu = engine->now();
  EXPECT_TRUE(engine->key("menu"));
  engine->loop().runFor(100);
  EXPECT_TRUE(engine->key("menu"));  // during the opening: ignored
  // The overlay's back button during the opening does nothing either.
  script("tap-id optBack\nwait 2000\n");
  EXPECT_TRUE(main->optionsOpen);
  EXPECT_TRUE(engine->key("menu"));  // on the open overlay: ignored
  engine->loop().runFor(1000);
  EXPECT_EQ(count(played(menu), "audio/effect/whoosh.mp3"), 3u);
  EXPECT_EQ(count(played(menu), "audio/effect/hoodopen.mp3"), 0u);  // the car stays hidden

  EXPECT_TRUE(engine->key("back"));
  engine->loop().runFor(3000);
  EXPECT_FALSE(main->optionsOpen);
  // Closing still closes the bonnet: nothing moves, the closing sound plays.
  EXPECT_EQ(count(played(menu), "audio/effect/hoodclose.mp3"), 1u);
  EXPECT_FALSE(engine->key("back"));
}

TEST_F(MainSceneTest, EveryThirdNagStartGoesToTheAdvertBreakAndTheNagPlaysBehindIt) {
  startOnMain();
  for (int nag = 1; nag <= 2; ++nag) {
    script("tap-id nagButton\nwait 15000\n");
    EXPECT_EQ(cCards::getCurrentSceneName(), "main") << nag;
  }
  double third = engine->now();
  script("tap-id nagButton\nwait 400\n");
  EXPECT_EQ(cCards::getCurrentSceneName(), "ad");
  engine->loop().runFor(15000);
  EXPECT_EQ(nagAnalytics().size(), 3u);
  EXPECT_EQ(played(third).size(), 2u);  // the direction and the nag, behind the advert
  EXPECT_FALSE(carShown());
  EXPECT_TRUE(main->objects.nagger->paused);
  EXPECT_TRUE(cCards::goBack());
  EXPECT_FALSE(main->objects.nagger->paused);
}

TEST_F(MainSceneTest, TheAdvertBreakIsTheRealScreenAndSkipLeadsBackToTheNavigator) {
  startOnMain();
  script("tap-id nagButton\nwait 15000\ntap-id nagButton\nwait 15000\n");
  double third = engine->now();
  script("tap-id nagButton\nwait 400\nexpect-scene ad\n");
  EXPECT_TRUE(engine->stage().findById("skip"));
  script("wait 5000\ntap-id skip\nexpect-scene main\nwait 15000\n");
  EXPECT_EQ(played(third).size(), 2u);
}

TEST_F(MainSceneTest, AnOptionLeadsToItsScreenAndOnReturnTheOverlayWaitsWithTheNavigatorPaused) {
  startOnMain();
  script("tap-id hoodRelease\nwait 2000\ntap-id optSounds\nwait 400\nexpect-scene soundboard\n");
  ASSERT_FALSE(trace.of("ad.hide").empty());
  double left = trace.of("ad.hide").back().get("t").asNumber();
  ASSERT_TRUE(cCards::goBack());
  EXPECT_TRUE(main->optionsOpen);
  EXPECT_TRUE(main->objects.nagger->paused);
  script("tap-id nagButton\nwait 1000\n");  // under the veil: the navigator ignores it
  EXPECT_TRUE(nagAnalytics().empty());

  script("tap-id optBack\nwait 3000\ntap-id nagButton\nwait 15000\n");
  EXPECT_EQ(nagAnalytics().size(), 1u);
  // The banner stays hidden until the main screen is next entered with the overlay closed.
  for (const auto& line : trace.of("ad.show")) EXPECT_LT(line.get("t").asNumber(), left);
}

TEST_F(MainSceneTest, EveryEntryIntoTheMainScreenPurgesTheAboutScreen) {
  startOnMain();
  auto about = cCards::getScene("about");
  ASSERT_TRUE(about);
  EXPECT_FALSE(about->view);  // purged before it was ever built: nothing to remove
  cCards::gotoScene("about");
  ASSERT_TRUE(about->view);
  ASSERT_TRUE(cCards::goBack());
  EXPECT_FALSE(about->view);
}

TEST_F(MainSceneTest, TheIdleMainScreenDrawsNothing) {
  startOnMain();
  engine->loop().runFor(1000);  // the banner and the car's first sinking settle
  auto revision = kiln::displayRevision();
  engine->loop().runFor(15000);
  EXPECT_EQ(kiln::displayRevision(), revision);
}

}  // namespace
}  // namespace vexmap
