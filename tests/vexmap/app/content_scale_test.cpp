// The app laid out for 480x800 on the screens phones have: each control keeps its proportions
// (its size in device pixels is its 480x800 size times the scale), and none is cut off by the
// edges of a taller, larger or sideways screen.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "kiln/audio/audio.h"
#include "kiln/script/script.h"
#include "vexmap/app.h"
#include "vexmap/requires/AppGlobals.h"
#include "vexmap/requires/modules.h"

namespace vexmap::testing {
namespace {

struct Phone {
  int width, height;  // portrait pixels
  bool landscape;
};

// A moment of a start path and the controls shown then.
struct Moment {
  const char* name;
  bool simulator;
  const char* script;
  std::vector<const char*> ids;
};

const Moment kMoments[] = {
    {"main", false, "wait 7100", {"nagButton", "hoodRelease", "banner"}},
    {"options",
     false,
     "wait 7100\ntap-id hoodRelease\nwait 2500",
     {"optSounds", "optFacebook", "optInfo", "optBack"}},
    {"social",
     false,
     "wait 7100\nkey menu\nwait 2000\ntap-id optFacebook\nwait 500",
     {"post", "back"}},
    {"about", false, "wait 7100\nkey menu\nwait 2000\ntap-id optInfo\nwait 3000", {"horn", "back"}},
    // "tile": whichever tile shows first; they are all one size.
    {"soundboard", true, "wait 1500", {"tile", "back"}},
    {"advert",
     false,
     "wait 7100\ntap-id nagButton\nwait 12000\ntap-id nagButton\nwait 12000\ntap-id "
     "nagButton\nwait 1500",
     {"skip"}},
};

// Where a control lies, in content units, and the scale it is drawn at.
struct Seen {
  std::map<std::string, kiln::Bounds> boxes;
  kiln::Bounds visible;
  double scale = 1;
};

class ContentScaleTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    resetModules();
  }
  void TearDown() override {
    resetModules();
    AppTest::TearDown();
  }

  // Starts the app as the binary does at --size W x H, plays the moment's script and answers
  // where its controls are.
  Seen see(const Phone& phone, const Moment& moment) {
    resetModules();
    useEngine(nullptr);
    kiln::EngineConfig config;
    config.width = phone.landscape ? kContentHeight : kContentWidth;
    config.height = phone.landscape ? kContentWidth : kContentHeight;
    config.deviceWidth = phone.landscape ? phone.height : phone.width;
    config.deviceHeight = phone.landscape ? phone.width : phone.height;
    config.device.simulator = moment.simulator;
    config.device.appName = "vexmap";
    config.device.resources = VEXMAP_ASSETS_DIR;
    config.device.documents = (root / moment.name / "documents").string();
    config.device.state = (root / moment.name / "state").string();
    useEngine(std::make_unique<kiln::Engine>(
        std::make_unique<kiln::HeadlessBackend>(phone.landscape), config));
    std::string error;
    Seen seen;
    if (!engine->start(&error)) {
      ADD_FAILURE() << error;
      return seen;
    }
    Options options = offlineOptions();
    options.headless = true;
    options.simulator = moment.simulator;
    options.landscape = phone.landscape;
    options.width = phone.width;
    options.height = phone.height;
    if (!startApp(*engine, options, &error)) {
      ADD_FAILURE() << error;
      return seen;
    }
    auto parsed = kiln::parseScript(moment.script);
    EXPECT_TRUE(parsed.ok()) << parsed.error;
    auto result = kiln::runScript(*engine, parsed.commands, scriptHooks());
    EXPECT_EQ(result.status, 0) << moment.name << ": " << result.message;
    seen.visible = engine->stage().visible();
    seen.scale = engine->stage().contentScale();
    for (const char* id : moment.ids) {
      auto control = engine->stage().findById(id);
      for (int n = 1; !control && std::string(id) == "tile" && n <= 28; ++n)
        control = engine->stage().findById("tile" + std::to_string(n));
      if (control) seen.boxes[id] = control->contentBounds();
      EXPECT_TRUE(control) << moment.name << ": no control " << id;
    }
    return seen;
  }
};

TEST_F(ContentScaleTest, EachControlIsItsSizeAt480x800TimesTheScaleAndWhollyOnScreen) {
  const Phone phones[] = {{720, 1280, false},
                          {1080, 1920, false},
                          {1080, 2340, false},
                          {1440, 3200, false},
                          {1080, 2340, true}};
  for (const Moment& moment : kMoments) {
    std::map<bool, Seen> small;
    for (bool landscape : {false, true}) small[landscape] = see({480, 800, landscape}, moment);
    for (const Phone& phone : phones) {
      std::string name = std::string(moment.name) + " at " + std::to_string(phone.width) + "x" +
                         std::to_string(phone.height) + (phone.landscape ? " sideways" : "");
      Seen seen = see(phone, moment);
      const Seen& base = small[phone.landscape];
      for (const auto& [id, box] : seen.boxes) {
        // Within a few device pixels of the 480x800 size times the scale.
        const kiln::Bounds& was = base.boxes.at(id);
        EXPECT_NEAR(box.width() * seen.scale, was.width() * seen.scale, 3) << name << ": " << id;
        EXPECT_NEAR(box.height() * seen.scale, was.height() * seen.scale, 3) << name << ": " << id;
        // The banner keeps to the screen's top-left corner, as at 480x800.
        if (id == "banner") {
          EXPECT_NEAR(box.xMin - seen.visible.xMin, was.xMin - base.visible.xMin, 0.5) << name;
          EXPECT_NEAR(box.yMin - seen.visible.yMin, was.yMin - base.visible.yMin, 0.5) << name;
        }
        // Not cut off by the screen's edges.
        const kiln::Bounds& v = seen.visible;
        EXPECT_TRUE(box.xMin >= v.xMin - 0.5 && box.xMax <= v.xMax + 0.5 &&
                    box.yMin >= v.yMin - 0.5 && box.yMax <= v.yMax + 0.5)
            << name << ": " << id << " lies at " << box.xMin << "," << box.yMin << " to "
            << box.xMax << "," << box.yMax << ", past the screen's " << v.xMin << "," << v.yMin
            << " to " << v.xMax << "," << v.yMax;
      }
    }
  }
}

}  // namespace
}  // namespace vexmap::testing
