// The headless backend starts in the orientation asked for, as the SDL backend does.
#include <gtest/gtest.h>

#include "kiln/backend/backends.h"
#include "kiln/engine.h"

namespace kiln {
namespace {

TEST(HeadlessBackend, StartsTurnedWhenAskedToLikeTheSdlBackend) {
  for (bool landscape : {false, true}) {
    std::string error;
    auto backend = makeBackend({.name = "headless", .landscape = landscape}, &error);
    ASSERT_TRUE(backend) << error;
    EngineConfig config;
    config.width = landscape ? 800 : 480;
    config.height = landscape ? 480 : 800;
    Engine engine(std::move(backend), config);
    ASSERT_TRUE(engine.start(&error)) << error;
    EXPECT_EQ(engine.events().currentOrientation(), landscape ? "landscapeRight" : "portrait");
  }
}

// Content laid out for 480x800 on a tall phone and on the same phone sideways: the scale the
// pictures are chosen by, and the visible area the app lays out on, as the SDL backend shows.
TEST(HeadlessBackend, ScalesTheContentToTheDeviceScreenLikeTheSdlBackend) {
  struct Case {
    bool landscape;
    double deviceW, deviceH;
    Bounds visible;
  };
  const Case cases[] = {{false, 1080, 2340, Bounds::box(0, -120, 480, 1040)},
                        {true, 2340, 1080, Bounds::box(-120, 0, 1040, 480)}};
  for (const Case& c : cases) {
    std::string error;
    auto backend = makeBackend({.name = "headless", .landscape = c.landscape}, &error);
    ASSERT_TRUE(backend) << error;
    EngineConfig config;
    config.width = c.landscape ? 800 : 480;
    config.height = c.landscape ? 480 : 800;
    config.deviceWidth = c.deviceW;
    config.deviceHeight = c.deviceH;
    Engine engine(std::move(backend), config);
    ASSERT_TRUE(engine.start(&error)) << error;
    EXPECT_DOUBLE_EQ(engine.stage().contentScale(), 2.25);
    ASSERT_TRUE(displayServices().contentScale);
    EXPECT_DOUBLE_EQ(displayServices().contentScale(), 2.25);
    const Bounds& v = engine.stage().visible();
    EXPECT_DOUBLE_EQ(v.xMin, c.visible.xMin);
    EXPECT_DOUBLE_EQ(v.yMin, c.visible.yMin);
    EXPECT_DOUBLE_EQ(v.xMax, c.visible.xMax);
    EXPECT_DOUBLE_EQ(v.yMax, c.visible.yMax);
  }
}

}  // namespace
}  // namespace kiln
