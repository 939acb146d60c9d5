// PopupTest: the widget fixture with the popups' pictures and sounds, the screen computed, and
// a full-screen scene object beneath that counts the touches and taps that reach it.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "kiln/display/shapes.h"
#include "vexmap/lib/utility.h"
#include "vexmap/requires/modules.h"
#include "vexmap/widget/cPopup.h"
#include "widget_fixture.h"

namespace vexmap::testing {

class PopupTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    copyAssets({"images/emptysign.png", "images/thanks.png", "images/speech.png", "images/dot.png",
                "audio/traffic/caroops.mp3", "audio/traffic/beepbeep.mp3"});
    copyFontAssets();
    registerChrome();
    utility::init();
    scene = std::make_shared<kiln::Rect>(utility::Screen().w, utility::Screen().h);
    place(scene, utility::Screen().Centre.x, utility::Screen().Centre.y);
    scene->addEventListener("tap", [this](kiln::TouchEvent&) { return ++sceneTaps, true; });
    scene->addEventListener("touch", [this](kiln::TouchEvent&) { return ++sceneTouches, true; });
  }

  // Taps at the screen's centre and at a corner the veil covers only once it has grown.
  void tapCentreAndCorner() {
    engine->tap(utility::Screen().Centre.x, utility::Screen().Centre.y);
    engine->tap(5, 5);
  }
  kiln::GroupRef popups() const { return cPopup::layer(); }
  // (ev, kind, text) of each popup line of the trace; text "-" when there is none.
  std::vector<std::string> popupLines() const {
    std::vector<std::string> out;
    for (const auto& l : trace.lines) {
      std::string ev = l.get("ev").asText();
      if (ev.rfind("popup.", 0) != 0) continue;
      std::string text = l.has("text") ? l.get("text").asText() : "-";
      out.push_back(ev + " " + l.get("kind").asText() + " " + text);
    }
    return out;
  }
  // The sound files started, in order.
  std::vector<std::string> soundsPlayed() const {
    std::vector<std::string> out;
    for (const auto& l : trace.of("sound.play")) out.push_back(l.get("file").asText());
    return out;
  }
  static bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  double centreY(const kiln::DisplayObjectRef& o) const {
    kiln::Bounds box = o->contentBounds();
    return (box.yMin + box.yMax) / 2;
  }

  std::shared_ptr<kiln::Rect> scene;
  int sceneTaps = 0;
  int sceneTouches = 0;
};

}  // namespace vexmap::testing
