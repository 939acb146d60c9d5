// Start-up sets the buttons' press delay before any button exists, on both start paths.
#include <gtest/gtest.h>

#include "startup_fixture.h"
#include "vexmap/widget/cButtonWidget.h"
#include "widget_fixture.h"

namespace vexmap {
namespace {

class ButtonDelayTest : public testing::StartupTest {
 protected:
  void SetUp() override {
    testing::StartupTest::SetUp();
    copySplashAssets();
    copyAssets({testing::kStacked});
  }
};

TEST_F(ButtonDelayTest, AButtonMadeAfterStartUpShowsItsPressedPictureForTheButtonDelay) {
  for (bool simulator : {true, false}) {
    SCOPED_TRACE(simulator ? "development path" : "device path");
    TearDown();
    SetUp();
    start(simulator);  // the development path then fails for want of the soundboard
    EXPECT_EQ(cButtonWidget::state().classDelay, 300);
    auto b = cButtonWidget::create(testing::kStacked);
    engine->stage().root()->insert(b);
    b->setPosition(100, 100);
    std::vector<double> presses;
    b->addListener("onPress", [&](const kiln::Table&) { presses.push_back(engine->now()); });
    double t0 = engine->now();
    engine->tap(110, 110);
    runTo(t0 + 299);
    EXPECT_TRUE(b->getToggled());
    runTo(t0 + 400);
    EXPECT_EQ(presses, std::vector<double>{t0 + 300});
  }
}

}  // namespace
}  // namespace vexmap
