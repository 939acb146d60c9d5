// The services of a run: made with its engine, found as the current ones, and gone before it.
#include "kiln/services/services.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "../../support/files.h"
#include "../../support/headless_engine.h"
#include "../../support/png_header.h"
#include "kiln/display/stage.h"
#include "kiln/services/advert.h"
#include "kiln/services/facebook.h"

namespace kiln {
namespace {

TEST(Services, TheLastMadeAreCurrentAndEachRunHasItsOwn) {
  auto engine = testing::makeHeadlessEngine();
  EXPECT_FALSE(Services::exists());
  EXPECT_THROW(Services::current(), std::logic_error);
  {
    Services first(*engine);
    EXPECT_EQ(&Services::current(), &first);
    EXPECT_EQ(&first.facebook(), &first.facebook());  // made once, then kept
    {
      Services second(*engine);
      EXPECT_EQ(&Services::current(), &second);
      EXPECT_NE(&second.facebook(), &first.facebook());
    }
    EXPECT_EQ(&Services::current(), &first);
  }
  EXPECT_FALSE(Services::exists());
}

// The banner on show is the run's: when the services go, it leaves the stage with them, while
// the engine is still there, and quietly (the run ends, not the advert).
TEST(Services, TheBannerOnShowLeavesTheStageWithTheServices) {
  testing::ScratchFolder folder("kiln-services");
  testing::writePngHeader(folder / "house.png", 320, 50);
  EngineConfig config;
  config.device.resources = folder.path().string();
  auto engine = testing::makeHeadlessEngine(config);
  auto services = std::make_unique<Services>(*engine);
  AdvertService& ads = services->advert();
  ads.setBannerSource(AdvertService::housePicture("house.png"));
  ads.init("inneractive", "not set");
  ads.show("banner", Table{});
  ASSERT_NE(engine->stage().findById(AdvertService::kBannerId), nullptr);
  services.reset();
  EXPECT_EQ(engine->stage().findById(AdvertService::kBannerId), nullptr);
}

}  // namespace
}  // namespace kiln
