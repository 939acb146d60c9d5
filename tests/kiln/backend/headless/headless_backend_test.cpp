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

}  // namespace
}  // namespace kiln
