// NagAppTest: the app's modules loaded over its own assets as start-up leaves them (the
// configuration, the real catalogue, analytics, the buttons' 300 ms press delay) and a fresh
// nag sequencer. Everything is put back after the test.
#pragma once

#include <string>
#include <vector>

#include "kiln/script/script.h"
#include "real_assets_fixture.h"
#include "vexmap/lib/utility.h"
#include "vexmap/obj/cNaggerSounds.h"
#include "vexmap/requires/AppGlobals.h"
#include "vexmap/requires/modules.h"
#include "vexmap/widget/cButtonWidget.h"

namespace vexmap::testing {

class NagAppTest : public RealAssetsTest {
 protected:
  void SetUp() override {
    RealAssetsTest::SetUp();
    loadModules();
  }
  // Every module loaded as at start-up, on the engine there is.
  void loadModules() {
    utility::load();
    setConfigOverrides(loopbackServices());
    loadEverything();
    setClassValues();
  }

  struct Line {
    double t;
    std::string ev, file;  // file: the sound's file, or the analytics text
  };
  // The sound and analytics lines of the trace, in order.
  std::vector<Line> soundsAndAnalytics() const {
    std::vector<Line> out;
    for (const auto& l : trace.lines) {
      std::string ev = l.get("ev").asText();
      if (ev == "analytics") out.push_back({l.get("t").asNumber(), ev, l.get("text").asText()});
      if (ev.rfind("sound.", 0) == 0)
        out.push_back({l.get("t").asNumber(), ev, l.get("file").asText()});
    }
    return out;
  }
  std::vector<Line> linesOf(const std::string& ev) const {
    std::vector<Line> out;
    for (const auto& line : soundsAndAnalytics())
      if (line.ev == ev) out.push_back(line);
    return out;
  }
  // Runs script commands on the engine; the test fails when the script does.
  void script(const std::string& text) {
    auto parsed = kiln::parseScript(text);
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    auto result = kiln::runScript(*engine, parsed.commands, {});
    ASSERT_EQ(result.status, 0) << result.message;
  }

 private:
};

}  // namespace vexmap::testing
