// RealAssetsTest: a device engine whose resource folder is the app's own assets folder (linked,
// not copied), with the debug log at INFO. Pictures have their real sizes and sounds their real
// durations on the virtual clock.
#pragma once

#include <filesystem>

#include "app_fixture.h"

namespace vexmap::testing {

class RealAssetsTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    linkAppAssets();
    startLog(DEBUG__INFO);
  }

  void run(double ms) { engine->loop().runFor(ms); }
  void runTo(double ms) { engine->loop().runFor(ms - engine->now()); }
  // The shown objects under a content point, topmost first, by automation id.
  std::vector<std::string> idsAt(double x, double y) const {
    std::vector<std::string> ids;
    for (const auto& object : engine->stage().hitList({x, y}))
      if (!object->id().empty()) ids.push_back(object->id());
    return ids;
  }
};

}  // namespace vexmap::testing
