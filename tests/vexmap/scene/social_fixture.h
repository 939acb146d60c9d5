// SocialTest: the app started over its own assets, on the device path (the social screen
// reached from the main screen's options) or the simulator's (reached directly), with the
// social and text input scenes at hand and the popups read from the trace.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "startup_fixture.h"
#include "vexmap/lib/cCards.h"
#include "vexmap/lib/utility.h"
#include "vexmap/scene/input.h"
#include "vexmap/scene/social.h"

namespace vexmap::testing {

class SocialTest : public StartupTest {
 protected:
  static constexpr double kMainAt = 7000;  // the splash hands over without a touch

  void SetUp() override {
    StartupTest::SetUp();
    linkAppAssets();
  }

  // Starts the app with configuration overrides (a fake server's address, time-outs).
  void startOn(bool simulator,
               const std::vector<std::pair<std::string, std::string>>& settings = {}) {
    makeEngine(simulator);
    Options options = offlineOptions();
    options.headless = true;
    options.simulator = simulator;
    for (const auto& setting : settings) options.settings.push_back(setting);
    ASSERT_TRUE(startApp(*engine, options, &error)) << error;
    social = std::dynamic_pointer_cast<cSocialScene>(cCards::getScene("social"));
    input = std::dynamic_pointer_cast<cInputScene>(cCards::getScene("input"));
    ASSERT_TRUE(social && input);
  }

  // The social screen as a player reaches it: from the main screen's options on a device, where
  // the buttons have landed; the simulator starts on the soundboard and is sent there.
  void openSocial() {
    if (utility::isSimulator()) {
      cCards::gotoScene("social");
      return;
    }
    runTo(kMainAt);
    script("key menu\nwait 2000\ntap-id optFacebook\nwait 500\nexpect-scene social\n");
  }

  // A visit to the text input screen ended with Done, typing `typed` on a device.
  void editWithDone(const std::string& typed = "") {
    std::string lines = "tap-id nagField\nwait 100\nexpect-scene input\n";
    if (!typed.empty()) lines += "tap-id textBox\ntype " + typed + "\n";
    script(lines + "tap-id done\nwait 500\nexpect-scene social\n");
  }
  // The nag text set directly, as a visit to the text input screen would hand it back.
  void setNag(const std::string& text) {
    social->text = text;
    social->refresh();
  }

  void run(double ms) { engine->loop().runFor(ms); }

  // The popups shown, as "kind: text" (or "kind" alone), in order.
  std::vector<std::string> popupsShown() const {
    std::vector<std::string> out;
    for (const auto& line : trace.of("popup.show")) {
      std::string shown = line.get("kind").asText();
      if (line.has("text")) shown += ": " + line.get("text").asText();
      out.push_back(shown);
    }
    return out;
  }
  // Waits for the topmost popup to arrive, taps it and waits for it to go.
  void closePopup() { script("wait 1000\ntap-id popup\nwait 1000\n"); }

  std::string sceneNow() const { return cCards::getCurrentSceneName().value_or(""); }

  std::shared_ptr<cSocialScene> social;
  std::shared_ptr<cInputScene> input;
};

}  // namespace vexmap::testing
