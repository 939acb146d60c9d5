#include "vexmap/lib/cAds.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app_fixture.h"
#include "kiln/services/advert.h"
#include "vexmap/requires/AppGlobals.h"

namespace vexmap {
namespace {

namespace fs = std::filesystem;
using testing::AppTest;

// The banner options the main screen gives.
kiln::Table mainOptions() {
  return kiln::Table{{"x", 0}, {"y", 0}, {"interval", 60}};
}

class AdsTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    fs::path banner = root / "resources" / cAds::houseBanner;
    fs::create_directories(banner.parent_path());
    fs::copy_file(fs::path(VEXMAP_ASSETS_DIR) / cAds::houseBanner, banner);
    startLog(DEBUG__INFO);
  }
  void runTo(double t) { engine->loop().runFor(t - engine->now()); }
  // The banner's ups and downs so far, with their times.
  std::vector<std::pair<std::string, double>> cycle() const {
    std::vector<std::pair<std::string, double>> out;
    for (const auto& line : trace.lines) {
      std::string ev = line.get("ev").asText();
      if (ev != "ad.show" && ev != "ad.hide") continue;
      EXPECT_EQ(line.get("kind").asText(), "banner");
      out.emplace_back(ev == "ad.show" ? "show" : "hide", line.get("t").asNumber());
    }
    return out;
  }
  bool bannerShown() { return engine->stage().findById(kiln::AdvertService::kBannerId) != nullptr; }
  std::size_t pendingTimers() { return engine->timers().pendingCount(); }
};

using Cycle = std::vector<std::pair<std::string, double>>;

struct QuestionCase {
  const char* label;
  int threshold;
  std::vector<bool> answers;
};

void PrintTo(const QuestionCase& c, std::ostream* os) {
  *os << c.label;
}

class AdsQuestionTest : public AdsTest, public ::testing::WithParamInterface<QuestionCase> {};

TEST_P(AdsQuestionTest, EveryThresholdthQuestionIsAYes) {
  cAds::state().adEventThreshold = GetParam().threshold;
  std::vector<bool> answers;
  for (std::size_t i = 0; i < GetParam().answers.size(); ++i)
    answers.push_back(cAds::yesNoFullScreenAd());
  EXPECT_EQ(answers, GetParam().answers);
}

INSTANTIATE_TEST_SUITE_P(Ads, AdsQuestionTest,
                         ::testing::Values(
                             QuestionCase{
                                 "EveryThird", 3, {false, false, true, false, false, true, false}},
                             QuestionCase{"EverySecond", 2, {false, true, false, true}},
                             QuestionCase{"Always", 1, {true, true, true}}),
                         [](const auto& info) { return info.param.label; });

TEST_F(AdsTest, TheMainScreenAndTheSoundboardShareOneCount) {
  auto mainScreenAsks = [] { return cAds::yesNoFullScreenAd(); };
  auto soundboardAsks = [] { return cAds::yesNoFullScreenAd(); };
  EXPECT_FALSE(soundboardAsks());
  EXPECT_FALSE(soundboardAsks());
  EXPECT_TRUE(mainScreenAsks());
  EXPECT_FALSE(mainScreenAsks());
  EXPECT_FALSE(soundboardAsks());
  EXPECT_TRUE(soundboardAsks());
  EXPECT_EQ(cAds::state().adEvents, 0);
}

TEST_F(AdsTest, ALoweredThresholdAnswersYesAtTheNextQuestion) {
  cAds::yesNoFullScreenAd();
  cAds::yesNoFullScreenAd();
  cAds::state().adEventThreshold = 2;  // the count already stands past it
  EXPECT_TRUE(cAds::yesNoFullScreenAd());
  EXPECT_EQ(cAds::state().adEvents, 0);
}

TEST_F(AdsTest, InitShowsTheBannerAtOnceAboveTheScenes) {
  kiln::Table options = mainOptions();
  cAds::init("inneractive", "banner", options);
  EXPECT_EQ(cAds::state().sType, "banner");
  ASSERT_TRUE(cAds::state().aArgs);
  EXPECT_TRUE(cAds::state().aArgs->sameAs(options));
  EXPECT_FALSE(cAds::state().paused);
  EXPECT_NE(cAds::state().otimer, 0u);
  auto banner = engine->stage().findById(kiln::AdvertService::kBannerId);
  ASSERT_TRUE(banner);
  EXPECT_EQ(banner->parent(), engine->stage().layer(kiln::Stage::kAdvertLayer));
  EXPECT_NEAR(banner->contentBounds().xMin, 0, 1e-9);
  EXPECT_NEAR(banner->contentBounds().yMin, 0, 1e-9);
  EXPECT_NEAR(banner->contentBounds().width(), 480, 1e-9);
  EXPECT_EQ(cycle(), (Cycle{{"show", 0}}));
}

// The banner is the run's: its service belongs to the run's services, not to cAds, and goes
// (off the stage) with them, while the engine stays.
TEST_F(AdsTest, TheBannerGoesWithTheRunsServices) {
  cAds::init("inneractive", "banner", mainOptions());
  ASSERT_TRUE(bannerShown());
  EXPECT_EQ(cAds::advertService(), &services->advert());
  services.reset();
  EXPECT_FALSE(bannerShown());
  EXPECT_EQ(cAds::advertService(), nullptr);
}

TEST_F(AdsTest, OverAMinuteTheBannerIsShownTwentySecondsAndHiddenTen) {
  cAds::init("inneractive", "banner", mainOptions());
  runTo(60000);
  EXPECT_EQ(
      cycle(),
      (Cycle{{"show", 0}, {"hide", 20000}, {"show", 30000}, {"hide", 50000}, {"show", 60000}}));
  EXPECT_TRUE(bannerShown());
  EXPECT_EQ(pendingTimers(), 1u);
}

TEST_F(AdsTest, ResumeTwiceLeavesOneTimerAndHidesTwentySecondsAfterTheSecond) {
  cAds::init("inneractive", "banner", mainOptions());  // the first resume
  runTo(5000);
  cAds::resume();  // the scene's entry
  EXPECT_EQ(pendingTimers(), 1u);
  EXPECT_TRUE(engine->timers().isPending(cAds::state().otimer));
  runTo(24999);
  EXPECT_TRUE(bannerShown());
  runTo(25000);
  EXPECT_FALSE(bannerShown());
  // The banner on show stays: it is not asked for again.
  EXPECT_EQ(cycle(), (Cycle{{"show", 0}, {"hide", 25000}}));
}

// The main screen starts the cycle as its view is built and resumes it as it is entered: the
// banner is asked of its source once, and again only when the cycle brings it back.
TEST_F(AdsTest, InitAndTheEntryAtTheSameMomentAskForOneBanner) {
  int asked = 0;
  cAds::init("inneractive", "banner", mainOptions());
  cAds::pause();
  // The service now exists: count what its source is asked from here on.
  cAds::advertService()->setBannerSource(
      [&asked, house = kiln::AdvertService::housePicture(cAds::houseBanner)](const kiln::Table& o,
                                                                             kiln::BannerReady r) {
        ++asked;
        house(o, r);
      });
  cAds::init("inneractive", "banner", mainOptions());
  cAds::resume();
  EXPECT_EQ(asked, 1);
  runTo(30000);
  EXPECT_EQ(asked, 2);
  cAds::pause();
  cAds::resume();  // entered again after a pause: a new banner
  EXPECT_EQ(asked, 3);
}

TEST_F(AdsTest, PauseWhileHiddenCancelsThePendingShowUntilTheNextResume) {
  cAds::init("inneractive", "banner", mainOptions());
  runTo(25000);  // hidden since 20 s, to be shown at 30 s
  cAds::pause();
  EXPECT_TRUE(cAds::state().paused);
  EXPECT_EQ(cAds::state().otimer, 0u);
  EXPECT_EQ(pendingTimers(), 0u);
  runTo(90000);
  EXPECT_FALSE(bannerShown());
  cAds::resume();
  runTo(100000);
  EXPECT_EQ(cycle(), (Cycle{{"show", 0}, {"hide", 20000}, {"show", 90000}}));
}

TEST_F(AdsTest, PauseWhileShownHidesTheBannerAndTheCycleStops) {
  cAds::init("inneractive", "banner", mainOptions());
  runTo(7000);
  cAds::pause();
  EXPECT_FALSE(bannerShown());
  cAds::showBannerAd();  // a timer's work while paused does nothing
  cAds::hideBannerAd();
  runTo(60000);
  EXPECT_EQ(cycle(), (Cycle{{"show", 0}, {"hide", 7000}}));
  EXPECT_EQ(pendingTimers(), 0u);
}

TEST_F(AdsTest, ACallOfEitherHalfOutsideItsTimerStillLeavesOneTimer) {
  cAds::init("inneractive", "banner", mainOptions());
  cAds::hideBannerAd();  // while the hide timer is pending
  EXPECT_EQ(pendingTimers(), 1u);
  cAds::showBannerAd();  // while the show timer is pending
  EXPECT_EQ(pendingTimers(), 1u);
  cAds::init("inneractive", "banner", mainOptions());  // again
  EXPECT_EQ(pendingTimers(), 1u);
}

TEST_F(AdsTest, TheBannerBeforeInitIsAProgrammingError) {
  EXPECT_EQ(testing::thrown([] { cAds::resume(); }), "cAds: showBannerAd before init");
  cAds::pause();  // nothing to stop, and nothing breaks
  EXPECT_EQ(pendingTimers(), 0u);
}

struct IdCase {
  const char* label;
  std::optional<std::string> configured;  // none: no build configuration at all
  std::string expected;
};

void PrintTo(const IdCase& c, std::ostream* os) {
  *os << c.label;
}

class AdsIdTest : public AdsTest, public ::testing::WithParamInterface<IdCase> {};

TEST_P(AdsIdTest, TheDeploymentsIdComesFromTheConfiguration) {
  if (GetParam().configured) {
    testing::writeFile(root / "resources" / "config.json",
                       R"({"Facebook_APP_ID": "1", "Facebook_PAGE_URL": "p",
                           "Facebook_STORYID": "s", "Flurry_APP_ID": "f", "Ads_APP_ID": ")" +
                           *GetParam().configured + "\"}");
    AppGlobals::create({});
  }
  cAds::init("inneractive", "banner", mainOptions());
  EXPECT_EQ(cAds::state().applicationID, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Ads, AdsIdTest,
                         ::testing::Values(IdCase{"Configured", "vexmap-banner-7",
                                                  "vexmap-banner-7"},
                                           IdCase{"ConfiguredEmpty", "", "not set"},
                                           IdCase{"NoConfiguration", std::nullopt, "not set"}),
                         [](const auto& info) { return info.param.label; });

}  // namespace
}  // namespace vexmap
