// FacebooklikeTest: the posting flow with its client and the app's configuration, on the
// simulator or a device engine, its four events recorded.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app_fixture.h"
#include "vexmap/lib/cFacebook.h"
#include "vexmap/lib/cSettings.h"
#include "vexmap/obj/cFacebooklike.h"
#include "vexmap/requires/AppGlobals.h"

namespace vexmap::testing {

class FacebooklikeTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    copyAssets({"config.json"});
  }

  // Makes the engine and loads what the flow stands on, as start-up does.
  void start(bool simulator, std::vector<std::pair<std::string, std::string>> overrides = {},
             int level = DEBUG__INFO) {
    makeEngine(simulator);
    cDebug::load();
    cDebug::setLevel(level);
    auto settings = loopbackServices();
    settings.insert(settings.end(), overrides.begin(), overrides.end());
    AppGlobals::create(settings);
    cFacebook::load();
    cFacebooklike::load();
    flow = cFacebooklike::get();
    for (const char* name : {"onFBLikeStep", "onFBLikeSuccess", "onFBLikeError", "onFBLikeFinish"})
      flow->addListener(name, [this](const kiln::Table& event) { events.push_back(event); });
  }
  void run(double ms) { engine->loop().runFor(ms); }

  // The events as short texts: "step 1" ... "success", "finish", "error 5".
  std::vector<std::string> story() const {
    std::vector<std::string> out;
    for (const auto& e : events) {
      std::string name = e.get("name").asText();
      if (name == "onFBLikeStep")
        out.push_back("step " + kiln::formatNumber(e.get("step").asNumber()));
      if (name == "onFBLikeSuccess") out.push_back("success");
      if (name == "onFBLikeFinish") out.push_back("finish");
      if (name == "onFBLikeError")
        out.push_back("error " + kiln::formatNumber(e.get("step").asNumber()));
    }
    return out;
  }
  std::vector<std::string> steps(int to) const {
    std::vector<std::string> out;
    for (int i = 1; i <= to; ++i) out.push_back("step " + std::to_string(i));
    return out;
  }
  static std::vector<std::string> plus(std::vector<std::string> a, std::vector<std::string> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
  const kiln::Table* errorEvent() const {
    for (const auto& e : events)
      if (e.get("name").asText() == "onFBLikeError") return &e;
    return nullptr;
  }

  std::shared_ptr<cFacebooklike> flow;
  std::vector<kiln::Table> events;
};

}  // namespace vexmap::testing
