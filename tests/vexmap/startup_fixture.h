// StartupTest: the app started through its entry sequence on a headless engine, with the
// app's own configuration and a minimal catalogue, and whatever assets a test copies in.
#pragma once

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "kiln/script/script.h"
#include "vexmap/app.h"
#include "vexmap/lib/cCards.h"
#include "vexmap/requires/AppGlobals.h"
#include "vexmap/requires/modules.h"

namespace vexmap::testing {

class StartupTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    copyAssets({"config.json"});
    copyFontAssets();
    writeFile(root / "resources" / "nags.json", kMinimalCatalogue);
  }

  // A copy of the app's own assets as the resource folder, for a test that breaks some of them.
  void copyAppAssets() {
    fs::remove_all(root / "resources");
    fs::copy(VEXMAP_ASSETS_DIR, root / "resources", fs::copy_options::recursive);
  }
  // The times at which a scene was entered, from the trace.
  std::vector<double> entries(const std::string& scene) const {
    std::vector<double> out;
    for (const auto& line : trace.of("scene"))
      if (line.get("name").asText() == scene) out.push_back(line.get("t").asNumber());
    return out;
  }
  // What the splash shows and plays.
  void copySplashAssets() {
    copyAssets({"images/titles/splash.jpg", "images/loading.jpg", "audio/traffic/honk.mp3"});
  }

  // Makes the engine and runs the entry sequence of one start path; false with `error`.
  bool start(bool simulator) {
    makeEngine(simulator);
    Options options = offlineOptions();
    options.headless = true;
    options.simulator = simulator;
    error.clear();
    return startApp(*engine, options, &error);
  }

  // A stand-in scene for the start path to enter; `setUp` runs as its one-time set-up and
  // `onEnter` at each entry.
  std::shared_ptr<cScene> registerScene(
      const std::string& name, std::function<void()> setUp = [] {},
      std::function<void()> onEnter = [] {}) {
    auto scene = std::make_shared<cScene>();
    scene->sceneName = name;
    scene->defineMethod("createScene", [setUp](const kiln::Value&) {
      setUp();
      return kiln::Value();
    });
    scene->defineMethod("createView", [](const kiln::Value&) { return kiln::Value(); });
    scene->defineMethod("enterScene", [onEnter](const kiln::Value&) {
      onEnter();
      return kiln::Value();
    });
    cCards::createScene(scene);
    return scene;
  }

  void runTo(double ms) { engine->loop().runFor(ms - engine->now()); }
  // Runs script lines on the engine as the binary's script would; the test fails when they do.
  void script(const std::string& text) {
    auto parsed = kiln::parseScript(text);
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    auto result = kiln::runScript(*engine, parsed.commands, scriptHooks());
    ASSERT_EQ(result.status, 0) << result.message;
  }

  std::string error;
};

}  // namespace vexmap::testing
