// The main screen on the virtual clock: the device start path over the app's own assets, driven
// the way a player and the script driver do.
#include "vexmap/scene/main.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "kiln/core/json.h"
#include "kiln/script/script.h"
#include "startup_fixture.h"
#include "vexmap/lib/cAds.h"
#include "vexmap/lib/cSettings.h"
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

// The house banner advertises the soundboard: a tap on it goes there, once; only at rest, not
// while a nag plays or the overlay moves or shows, which would play on over the soundboard.
TEST_F(MainSceneTest, ATapOnTheHouseBannerOpensTheSoundboard) {
  startOnMain();
  script("tap-id nagButton\nwait 700\ntap-id banner\nwait 1000\nexpect-scene main\nwait 15000\n");
  script("key menu\ntap-id banner\nwait 1000\nexpect-scene main\nwait 2000\n");
  script("tap-id banner\nwait 1000\nexpect-scene main\nkey back\nwait 3000\n");
  ASSERT_FALSE(main->optionsOpen);
  ASSERT_EQ(trace.of("ad.tap").size(), 3u);
  // The banner's cycle has hidden it meanwhile: it comes back within its ten hidden seconds.
  for (int i = 0; i < 10 && !engine->stage().findById("banner"); ++i) engine->loop().runFor(1000);
  trace.lines.clear();
  script("tap-id banner\nwait 1000\nexpect-scene soundboard\n");
  auto taps = trace.of("ad.tap");
  ASSERT_EQ(taps.size(), 1u);
  EXPECT_TRUE(taps[0].get("house").truthy());
  EXPECT_EQ(cCards::history(), (std::vector<std::string>{"splash", "main", "soundboard"}));
  EXPECT_FALSE(engine->stage().findById("banner")) << "the banner belongs to the main screen";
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

// The reduce-motion switch: taken only once the options have landed, each tap flips the setting
// and keeps it at once, and its state shows on it.
TEST_F(MainSceneTest, TheMotionSwitchFlipsTheKeptSettingOnceTheOptionsHaveLanded) {
  startOnMain();
  auto options = cMainOptions::get();
  auto stored = [&] {
    auto decoded = kiln::parseJson(testing::readFile(documents() / cSettings::filename));
    return decoded.value && decoded.value->isTable() ? (*decoded.value)["reduceMotion"]
                                                     : kiln::Value();
  };
  script("key menu\nwait 100\ntap-id optMotion\n");
  EXPECT_FALSE(cSettings::reduceMotion()) << "a tap during the opening is nobody's";
  script("wait 2000\n");
  ASSERT_TRUE(main->optionsOpen);
  EXPECT_EQ(options->objects.motionState->text(), "OFF");
  script("tap-id optMotion\n");
  EXPECT_TRUE(cSettings::reduceMotion());
  EXPECT_EQ(stored(), kiln::Value(true));
  EXPECT_EQ(options->objects.motionState->text(), "ON");
  EXPECT_TRUE(main->optionsOpen) << "the switch leaves the options open";
  script("tap-id optMotion\n");
  EXPECT_FALSE(cSettings::reduceMotion());
  EXPECT_EQ(stored(), kiln::Value(false));
  EXPECT_EQ(options->objects.motionState->text(), "OFF");
}

// The veil grows from the centre as it fades in and shrinks as it fades out; with motion
// reduced it is at full size throughout and only fades.
TEST_F(MainSceneTest, WithMotionReducedTheOptionsVeilAppearsAtFullSizeWithoutGrowing) {
  for (bool reduced : {false, true}) {
    SCOPED_TRACE(reduced ? "reduced" : "full motion");
    resetModules();
    testing::writeFile(documents() / cSettings::filename,
                       reduced ? R"({"reduceMotion": true})" : R"({"reduceMotion": false})");
    startOnMain();
    script("key menu\nwait 100\n");
    auto veil = cMainOptions::get()->objects.overlay;
    ASSERT_TRUE(veil);
    EXPECT_GT(veil->alpha(), 0);
    EXPECT_LT(veil->alpha(), 0.6);  // fading in
    EXPECT_EQ(veil->width() == utility::Screen().w, reduced) << veil->width();
    script("wait 2000\nkey back\nwait 700\n");  // the options lift, then the veil goes
    EXPECT_EQ(veil->width() == utility::Screen().w && veil->height() == utility::Screen().h,
              reduced)
        << veil->width();
  }
}

// The switches sit in a corner of their own: within the screen and over no other control of
// the overlay nor each other, portrait, sideways and on a large screen.
TEST_F(MainSceneTest, TheOptionsSwitchesCoverNoOtherControlAtEveryScreenSize) {
  struct Case {
    double w, h;
  } cases[] = {{480, 800}, {800, 480}, {1080, 1920}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    resetModules();
    makeEngine(/*simulator=*/false, c.w, c.h);
    Options options = testing::offlineOptions();
    options.headless = true;
    ASSERT_TRUE(startApp(*engine, options, &error)) << error;
    runTo(kMainAt);
    script("key menu\nwait 2000\n");
    auto box = [&](const char* id) {
      auto object = engine->stage().findById(id);
      EXPECT_TRUE(object) << id;
      return object ? object->contentBounds() : kiln::Bounds{};
    };
    for (const char* control : {"optMotion", "optCaptions"}) {
      SCOPED_TRACE(control);
      kiln::Bounds motion = box(control);
      EXPECT_GE(motion.xMin, 0);
      EXPECT_GE(motion.yMin, 0);
      EXPECT_LE(motion.xMax, c.w);
      EXPECT_LE(motion.yMax, c.h);
      for (const char* id :
           {"optSounds", "optFacebook", "optInfo", "optBack", "optMotion", "optCaptions"}) {
        if (std::string(id) == control) continue;
        kiln::Bounds other = box(id);
        bool apart = motion.xMax <= other.xMin || other.xMax <= motion.xMin ||
                     motion.yMax <= other.yMin || other.yMax <= motion.yMin;
        EXPECT_TRUE(apart) << id;
      }
    }
  }
}

// On the development start path the main screen is reached too, and there the menu key opens
// the options as on a device.
TEST_F(MainSceneTest, OnTheSimulatorTheMenuKeyOpensTheOptionsOnMain) {
  makeEngine(/*simulator=*/true);
  Options options = testing::offlineOptions();
  options.headless = true;
  options.simulator = true;
  options.start = "main";
  ASSERT_TRUE(startApp(*engine, options, &error)) << error;
  script("wait 500\nexpect-scene main\nkey menu\nwait 2000\n");
  main = std::dynamic_pointer_cast<cMainScene>(cCards::getScene("main"));
  ASSERT_TRUE(main);
  EXPECT_TRUE(main->optionsOpen);
  for (const char* id : {"optSounds", "optFacebook", "optInfo", "optBack", "optMotion"})
    EXPECT_TRUE(engine->stage().findById(id)) << id;
  script("tap-id optInfo\nwait 400\nexpect-scene about\n");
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

// A back control pressed and the back key pressed while the press is still being reported go
// back once: the history never falls through to the splash, which would never move on again.
TEST_F(MainSceneTest, ABackKeyWhileABackButtonsPressIsReportedGoesBackOnce) {
  for (const char* option : {"optInfo", "optSounds"}) {
    for (double keyAfter : {0.0, 150.0, 299.0}) {
      SCOPED_TRACE(std::string(option) + ", the key " + std::to_string(keyAfter) + " ms after");
      if (!main) startOnMain();
      script(std::string("tap-id hoodRelease\nwait 2000\ntap-id ") + option + "\nwait 400\n");
      ASSERT_NE(cCards::getCurrentSceneName(), "main");
      script("tap-id back\nwait " + std::to_string(keyAfter) + "\nkey back\nwait 2000\n");
      EXPECT_EQ(cCards::getCurrentSceneName(), "main");
      EXPECT_EQ(cCards::history(), (std::vector<std::string>{"splash", "main"}));
      EXPECT_EQ(entries("splash").size(), 1u);
      // Still the hub: the overlay waits, and its back button closes it.
      EXPECT_TRUE(main->optionsOpen);
      script("tap-id optBack\nwait 3000\n");
      EXPECT_FALSE(main->optionsOpen);
    }
  }
}

// Races around the overlay: each row a script of steps, each step a line and how long after
// it the next comes. Whatever the timing, no nag clip plays while the overlay is up (opening,
// open or closing) or the car is down, the overlay's and the bonnet's sounds play only on the
// main screen, the navigator stays paused under the overlay, the car never vanishes from
// where it stands, and once the overlay has closed the navigator is back at rest.
class OverlayRaceTest : public MainSceneTest {
 protected:
  struct Step {
    const char* line;
    double after;  // ms
  };
  struct Race {
    const char* name;
    int nagsBefore;  // nags played to the end first (the third nag start brings the advert)
    std::vector<Step> steps;
    std::size_t nagsPlayed;  // nags reported while the race ran
  };

  static bool isNagClip(const std::string& f) {
    return f.rfind("audio/nags/", 0) == 0 || f.rfind("audio/directions/", 0) == 0;
  }
  static bool isOverlaySound(const std::string& f) {
    return f == "audio/effect/whoosh.mp3" || f == "audio/effect/chink.mp3" ||
           f == "audio/effect/hoodopen.mp3" || f == "audio/effect/hoodclose.mp3";
  }
  bool overlayUp() const { return main->optionsOpen || main->inAnim; }

  // Moves the clock a millisecond at a time, checking each sound as it starts.
  void watch(double ms) {
    const auto& car = main->objects.nagger->objs.car;
    for (double end = engine->now() + ms; engine->now() < end;) {
      double carWas = car->y();
      bool carWasShown = car->isVisible();
      engine->loop().runFor(1);
      if (carWasShown && car->isVisible() && car->y() - carWas > 50)
        broken.push_back("the car vanished and rose again at " + std::to_string(engine->now()));
      if (overlayUp() && !main->objects.nagger->paused)
        broken.push_back("the navigator runs under the overlay at " +
                         std::to_string(engine->now()));
      for (; seen < trace.lines.size(); ++seen) {
        const kiln::Table& line = trace.lines[seen];
        if (line.get("ev").asText() != "sound.play") continue;
        std::string file = line.get("file").asText();
        std::string at = " at " + std::to_string(line.get("t").asNumber());
        if (isNagClip(file) && overlayUp()) broken.push_back(file + " under the overlay" + at);
        if (isNagClip(file) && !car->isVisible())
          broken.push_back(file + " with the car down" + at);
        if (isOverlaySound(file) && cCards::getCurrentSceneName() != "main")
          broken.push_back(file + " over " + cCards::getCurrentSceneName().value_or("-") + at);
      }
    }
  }
  void play(const Race& race) {
    seen = trace.lines.size();
    for (const auto& step : race.steps) {
      script(std::string(step.line) + "\n");
      watch(step.after);
    }
  }

  std::vector<std::string> broken;
  std::size_t seen = 0;
};

TEST_F(OverlayRaceTest, NoNagUnderTheOverlayAndItsSoundsOnlyOnMain) {
  const Race races[] = {
      {"NAG ME, the menu key during its press",
       0,
       {{"tap-id nagButton", 200}, {"key menu", 3000}, {"key back", 3000}},
       0},
      {"NAG ME, the menu key as the car rises",
       0,
       {{"tap-id nagButton", 400}, {"key menu", 3000}, {"key back", 3000}},
       0},
      {"NAG ME, the menu key as the car arrives",
       0,
       {{"tap-id nagButton", 599}, {"key menu", 3000}, {"key back", 3000}},
       0},
      {"BONNET, NAG ME 150 ms later, NAG ME under the veil",
       0,
       {{"tap-id hoodRelease", 150},
        {"tap-id nagButton", 3000},
        {"tap-id nagButton", 1000},
        {"tap-id optBack", 3000}},
       0},
      {"BONNET twice 400 ms apart",
       0,
       {{"tap-id hoodRelease", 400}, {"tap-id hoodRelease", 3000}, {"tap-id optBack", 3000}},
       0},
      {"the third NAG ME, the menu key, the back key on the advert",
       2,
       {{"tap-id nagButton", 290}, {"key menu", 200}, {"key back", 3000}, {"key back", 3000}},
       0},
      {"the third NAG ME, back from the advert as it plays, NAG ME again",
       2,
       {{"tap-id nagButton", 1200}, {"key back", 200}, {"tap-id nagButton", 15000}},
       1},
      {"the overlay's BACK, then an option",
       0,
       {{"tap-id hoodRelease", 2000},
        {"tap-id optBack", 0},
        {"tap-id optSounds", 3000},
        {"key back", 3000}},
       0},
      {"an option, then the overlay's BACK",
       0,
       {{"tap-id hoodRelease", 2000},
        {"tap-id optSounds", 0},
        {"tap-id optBack", 3000},
        {"key back", 1000},
        {"tap-id optBack", 3000}},
       0},
  };
  for (const auto& race : races) {
    SCOPED_TRACE(race.name);
    if (!main) startOnMain();
    for (int n = 0; n < race.nagsBefore; ++n) script("tap-id nagButton\nwait 15000\n");
    std::size_t nagsBefore = nagAnalytics().size();
    broken.clear();
    play(race);
    EXPECT_EQ(broken, std::vector<std::string>{});
    EXPECT_EQ(nagAnalytics().size() - nagsBefore, race.nagsPlayed);
    // Back at rest on the main screen with the overlay closed.
    EXPECT_EQ(cCards::getCurrentSceneName(), "main");
    EXPECT_FALSE(overlayUp());
    const auto& nagger = *main->objects.nagger;
    EXPECT_FALSE(nagger.playing);
    EXPECT_FALSE(nagger.paused);
    EXPECT_FALSE(nagger.objs.car->isVisible());
    EXPECT_FALSE(nagger.objs.car->isOpen);
    EXPECT_EQ(dashY(), nagger.objs.dashY);
    EXPECT_FALSE(nagger.objs.button->paused);
    EXPECT_FALSE(nagger.objs.hoodRelease->paused);
    // Each race from a fresh start.
    TearDown();
    SetUp();
    main = nullptr;
  }
}

}  // namespace
}  // namespace vexmap
