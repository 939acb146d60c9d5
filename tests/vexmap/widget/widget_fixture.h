// WidgetTest: a headless engine whose resource folder holds some of the app's real control
// pictures, the debug log at its most detailed, and the button's class delay restored after.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "vexmap/widget/cButtonWidget.h"

namespace vexmap::testing {

inline const char* kStacked = "images/vexmap/button.png";       // 104 x 208: two 104 x 104
inline const char* kSideBySide = "images/buttons/carhorn.png";  // 180 x 90: two 90 x 90

class WidgetTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    copyAssets({kStacked, kSideBySide});
    startLog(DEBUG__EXTRA_DEBUG);
    savedDelay_ = cButtonWidget::state().classDelay;
  }
  void TearDown() override {
    cButtonWidget::state().classDelay = savedDelay_;
    AppTest::TearDown();
  }

  // Puts an object on the stage at (x, y).
  template <class T>
  std::shared_ptr<T> place(std::shared_ptr<T> object, double x, double y) {
    engine->stage().root()->insert(object);
    object->setPosition(x, y);
    return object;
  }
  // A tap at the centre of what the object covers on screen.
  void tapOn(const kiln::DisplayObjectRef& object) {
    kiln::Bounds box = object->contentBounds();
    engine->tap((box.xMin + box.xMax) / 2, (box.yMin + box.yMax) / 2);
  }
  // One turn at exactly `ms`.
  void turnAt(double ms) {
    clock->advanceTo(ms);
    engine->loop().turn();
  }
  void runTo(double ms) { engine->loop().runFor(ms - engine->now()); }

  // The log messages (any level) that begin with one of the prefixes, in order.
  std::vector<std::string> linesOf(std::initializer_list<const char*> prefixes) const {
    std::vector<std::string> out;
    for (const auto& line : allMessages()) {
      std::string message = messageOf(line);
      for (const char* prefix : prefixes)
        if (message.rfind(prefix, 0) == 0) out.push_back(message);
    }
    return out;
  }

 private:
  double savedDelay_ = 0;
};

}  // namespace vexmap::testing
