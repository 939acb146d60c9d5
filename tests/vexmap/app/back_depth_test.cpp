// The app's back depth (what a browser page keeps one history entry for each of): from each
// screen, as many back keys in a row as it says each take the app one screen (or overlay)
// back, and then it is on main with nothing open, where the back key is not the app's (a
// browser's back leaves the page there).
#include <gtest/gtest.h>

#include <string>

#include "app_fixture.h"
#include "kiln/script/script.h"
#include "vexmap/app.h"
#include "vexmap/lib/cCards.h"
#include "vexmap/scene/main.h"

namespace vexmap::testing {
namespace {

struct Route {
  const char* name;
  bool simulator;
  const char* script;
  int depth;
};

const char* const kOptions = "wait 7100\ntap-id hoodRelease\nwait 2500\n";

const Route kRoutes[] = {
    {"main", false, "wait 7100", 0},
    {"options", false, kOptions, 1},
    {"soundboard from the options", false, "tap-id optSounds\nwait 1500", 2},
    {"about from the options", false, "tap-id optInfo\nwait 3000", 2},
    {"social from the options", false, "tap-id optFacebook\nwait 1000", 2},
    {"social's text input", false, "tap-id optFacebook\nwait 1000\ntap-id nagField\nwait 1000", 3},
    {"an advert break over main", false,
     "wait 7100\ntap-id nagButton\nwait 12000\ntap-id nagButton\nwait 12000\n"
     "tap-id nagButton\nwait 1500\nexpect-scene ad",
     1},
    // Opened first, the soundboard goes back to main.
    {"the soundboard opened first", true, "wait 1500\nexpect-scene soundboard", 1},
};

class BackDepthTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    resetModules();
  }
  void TearDown() override {
    resetModules();
    AppTest::TearDown();
  }

  void startAt(const Route& route) {
    resetModules();
    useEngine(nullptr);
    kiln::EngineConfig config;
    config.device.simulator = route.simulator;
    config.device.appName = "vexmap";
    config.device.resources = VEXMAP_ASSETS_DIR;
    config.device.documents = (root / "documents").string();
    config.device.state = (root / "state").string();
    useEngine(std::make_unique<kiln::Engine>(std::make_unique<kiln::HeadlessBackend>(), config));
    std::string error;
    ASSERT_TRUE(engine->start(&error)) << error;
    Options options = offlineOptions();
    options.headless = true;
    options.simulator = route.simulator;
    ASSERT_TRUE(startApp(*engine, options, &error)) << error;
    std::string script = route.script;
    if (script.rfind("tap-id opt", 0) == 0) script = kOptions + script;
    auto parsed = kiln::parseScript(script);
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    auto result = kiln::runScript(*engine, parsed.commands, scriptHooks());
    ASSERT_EQ(result.status, 0) << route.name << ": " << result.message;
  }

  // What a back changes: the scene shown and main's overlay.
  std::string shown() const {
    auto main = std::dynamic_pointer_cast<cMainScene>(cCards::getScene("main"));
    return cCards::getCurrentSceneName().value_or("") +
           (main && main->optionsOpen ? " with the options" : "");
  }
};

TEST_F(BackDepthTest, EachBackTheDepthCountsTakesTheAppOneStepBackToMainWithNothingOpen) {
  for (const Route& route : kRoutes) {
    SCOPED_TRACE(route.name);
    startAt(route);
    if (HasFatalFailure()) return;
    EXPECT_EQ(engine->events().backDepth(), route.depth);
    for (int left = route.depth; left > 0; --left) {
      std::string before = shown();
      EXPECT_TRUE(engine->key("back"));
      engine->loop().runFor(1500);
      EXPECT_NE(shown(), before) << "the back from " << before << " was not acted on";
      EXPECT_EQ(engine->events().backDepth(), left - 1) << "after the back from " << before;
    }
    EXPECT_EQ(shown(), "main");
    EXPECT_FALSE(engine->key("back")) << "main's back is not the app's";
    engine->loop().runFor(1500);
    EXPECT_EQ(shown(), "main");
  }
}

TEST_F(BackDepthTest, TheOverlayCountsFromItsOpeningToItsClosing) {
  startAt({"main", false, "wait 7100\nkey menu\nwait 100", 0});
  if (HasFatalFailure()) return;
  EXPECT_EQ(engine->events().backDepth(), 1) << "opening";
  engine->loop().runFor(2500);
  EXPECT_EQ(engine->events().backDepth(), 1) << "open";
  EXPECT_TRUE(engine->key("back"));
  engine->loop().runFor(100);
  EXPECT_EQ(engine->events().backDepth(), 0) << "closing: it took the back";
}

}  // namespace
}  // namespace vexmap::testing
