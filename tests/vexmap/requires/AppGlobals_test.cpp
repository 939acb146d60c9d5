#include "vexmap/requires/AppGlobals.h"

#include <gtest/gtest.h>

#include "app_fixture.h"
#include "kiln/core/log.h"
#include "vexmap/lib/cAds.h"
#include "vexmap/lib/cAnalytics.h"
#include "vexmap/lib/cCards.h"
#include "vexmap/lib/cLibEvents.h"
#include "vexmap/lib/cSettings.h"
#include "vexmap/obj/cNagData.h"
#include "vexmap/requires/modules.h"
#include "vexmap/widget/cBitmapFont.h"

namespace vexmap {
namespace {

namespace fs = std::filesystem;
using testing::AppTest;
using testing::writeFile;

const char* kConfig = R"({
  "Facebook_APP_ID": 123456789012345,
  "Facebook_PAGE_URL": "https://example.com/page",
  "Facebook_STORYID": "111111111111111_222222222222222",
  "Flurry_APP_ID": "ABCDEFGHIJ0123456789",
  "reachableDomain": "example.com"
})";

class AppGlobalsTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    startLog(DEBUG__INFO);
  }
  void config(const std::string& text) {
    writeFile(root / "resources" / "config.json", text);
    writeFile(root / "resources" / "nags.json", testing::kMinimalCatalogue);
    copyFontAssets();
  }
};

// The fixed values are not restated here: each is checked where it acts (the advert request's
// aid, the settings keys of the Facebook user, the magic words, the button delay).
TEST_F(AppGlobalsTest, AccountValuesComeFromTheFileWithTheOverridesApplied) {
  config(kConfig);
  const AppGlobals& g =
      AppGlobals::create({{"reachableDomain", "127.0.0.1:8080"}, {"Flurry_APP_ID", "TESTKEY"}});
  EXPECT_EQ(g.Facebook_APP_ID, "123456789012345");  // a number in the file reads as its digits
  EXPECT_EQ(g.Facebook_STORYID.size(), 31u);
  EXPECT_EQ(g.Flurry_APP_ID, "TESTKEY");
  EXPECT_EQ(g.config.get("reachableDomain").asText(), "127.0.0.1:8080");
  EXPECT_EQ(&AppGlobals::get(), &g);
  EXPECT_TRUE(messages("WARN").empty());
}

TEST_F(AppGlobalsTest, AnOverrideOfAnUnknownKeyIsWarnedAbout) {
  config(kConfig);
  AppGlobals::create({{"reachableDomian", "x"}});
  EXPECT_EQ(messages("WARN"),
            std::vector<std::string>{
                "AppGlobals: --set of a key the configuration lacks: reachableDomian"});
}

TEST_F(AppGlobalsTest, ABadConfigurationStopsStartUp) {
  struct Case {
    const char* text;  // nullptr: no file
    std::string message;
  } cases[] = {
      {nullptr,
       "AppGlobals: no config.json in the resource folder " + (root / "resources").string()},
      {"[1]", "AppGlobals: config.json is not a JSON object"},
      {R"({"Facebook_APP_ID": "1", "Facebook_PAGE_URL": "u", "Facebook_STORYID": "s"})",
       "AppGlobals: config.json has no value for Flurry_APP_ID"},
  };
  for (const auto& c : cases) {
    fs::remove(root / "resources" / "config.json");
    if (c.text) config(c.text);
    try {
      AppGlobals::create({});
      ADD_FAILURE() << c.message;
    } catch (const cError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
    EXPECT_FALSE(AppGlobals::exists());
  }
  EXPECT_THROW(AppGlobals::get(), cError);
}

TEST_F(AppGlobalsTest, LoadingEverythingRunsOnce) {
  config(kConfig);
  setConfigOverrides({{"Flurry_APP_ID", "ONCE"}});
  loadEverything();
  loadEverything();
  EXPECT_TRUE(everythingLoaded());
  EXPECT_EQ(AppGlobals::get().Flurry_APP_ID, "ONCE");
  ASSERT_TRUE(DiamondFont());
  EXPECT_EQ(DiamondFont()->maxHeight, 99);
  auto info = messages("INFO");
  EXPECT_EQ(std::count(info.begin(), info.end(), "loading modules"), 1);
}

// A test, like a new run, starts from a new run's state: whatever the last one left in any
// module (the configuration, the log, settings, scenes, the advert count, analytics, class
// values, the log sink) is as at process start afterwards.
TEST_F(AppGlobalsTest, OneResetTakesEveryModuleBackToItsStart) {
  config(kConfig);
  setConfigOverrides({{"Flurry_APP_ID", "ONCE"}});
  loadEverything();
  cSettings::load();
  ASSERT_TRUE(cCards::getScene("main"));  // registered as the scenes load
  cAds::state().adEvents = 2;
  cLibEvents::state().timerDelay = 5;
  cDebug::setLevel(DEBUG__ERROR);
  int sunk = 0;
  kiln::setLogSink([&sunk](kiln::LogLevel, const std::string&) { ++sunk; });

  resetModules();
  EXPECT_FALSE(everythingLoaded());
  EXPECT_FALSE(AppGlobals::exists());
  EXPECT_FALSE(cDebug::isLoaded());
  EXPECT_FALSE(cSettings::loaded());
  EXPECT_FALSE(cCards::getScene("main"));
  EXPECT_FALSE(cNagData::initialised());
  EXPECT_FALSE(DiamondFont());
  EXPECT_EQ(cAds::state().adEvents, 0);
  EXPECT_EQ(cLibEvents::state().timerDelay, 0);
  kiln::log(kiln::LogLevel::Warn, "after the reset");
  EXPECT_EQ(sunk, 0);
  trace.lines.clear();
  cAnalytics::logEvent("after the reset");  // not started again: not sent
  EXPECT_TRUE(trace.of("analytics").empty());
}

}  // namespace
}  // namespace vexmap
