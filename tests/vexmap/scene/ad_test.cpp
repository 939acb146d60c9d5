// The advert break on the virtual clock: the SKIP countdown, the press that leaves, the back key,
// and the advert image laid over the page.
#include "vexmap/scene/ad.h"

#include <gtest/gtest.h>

#include "kiln/script/script.h"
#include "startup_fixture.h"
#include "vexmap/lib/cInnerActive.h"

namespace vexmap {
namespace {

constexpr double kMainAt = 7000;

class AdSceneTest : public testing::StartupTest {
 protected:
  void SetUp() override {
    testing::StartupTest::SetUp();
    linkAppAssets();
    ASSERT_TRUE(start(/*simulator=*/false)) << error;
    runTo(kMainAt);
    ad = std::dynamic_pointer_cast<cAdScene>(cCards::getScene("ad"));
    ASSERT_TRUE(ad);
  }
  std::string label() const { return ad->Button->label(); }
  std::shared_ptr<cAdScene> ad;
};

TEST_F(AdSceneTest, TheLabelCountsDownOncePerSecondAndSkipWorksFromTheFifth) {
  cCards::gotoScene("ad");
  EXPECT_EQ(label(), "SKIP");
  const char* labels[] = {"SKIP...4", "SKIP...3", "SKIP...2", "SKIP...1"};
  for (const char* expected : labels) {
    engine->loop().runFor(999);
    script("tap-id skip\nexpect-scene ad\n");  // too early: nothing
    engine->loop().runFor(1);
    EXPECT_EQ(label(), expected);
  }
  engine->loop().runFor(999);
  script("tap-id skip\nexpect-scene ad\n");
  engine->loop().runFor(1);
  EXPECT_EQ(label(), "SKIP");
  // The finger going down is enough.
  kiln::Point at = ad->Button->localToContent({0, 0});
  engine->touch("began", at.x, at.y);
  EXPECT_EQ(cCards::getCurrentSceneName(), "main");
  engine->touch("ended", at.x, at.y);
  EXPECT_EQ(cCards::getCurrentSceneName(), "main");
  // The next visit finds the countdown over.
  cCards::gotoScene("ad");
  EXPECT_EQ(label(), "SKIP");
  script("tap-id skip\nexpect-scene main\n");
}

TEST_F(AdSceneTest, TheBackKeyLeavesAtOnceOnlyOnce) {
  cCards::gotoScene("ad");
  EXPECT_TRUE(engine->key("back"));
  EXPECT_EQ(cCards::getCurrentSceneName(), "main");
  EXPECT_EQ(cCards::history(), (std::vector<std::string>{"splash", "main"}));
}

TEST_F(AdSceneTest, ThePageCaptionAndButtonAreLaidOutAndTheAdvertGoesOverThem) {
  cCards::gotoScene("ad");
  EXPECT_DOUBLE_EQ(ad->Button->width(), 150);
  EXPECT_DOUBLE_EQ(ad->Button->height(), 50);
  EXPECT_DOUBLE_EQ(ad->Button->labelText().style().size, 30);
  EXPECT_DOUBLE_EQ(ad->Button->y(), 800 - 50);
  EXPECT_DOUBLE_EQ(ad->Button->x(), 240);
  // Without a network no advert is asked for; with one, its image lies over the page.
  EXPECT_FALSE(engine->stage().findById("advert"));
  cInnerActive::ImageReady ready;
  cInnerActive::network.isNetReachable = [] { return true; };
  cInnerActive::network.get = [](const std::string&, const std::string&) {
    return std::optional<std::string>(
        "<r><tns:Url>http://a.test/</tns:Url><tns:Image>http://a.test/i.png</tns:Image></r>");
  };
  cInnerActive::network.loadRemoteImage = [&](const std::string&, const std::string&,
                                              cInnerActive::ImageReady r) { ready = r; };
  script("key back\n");
  cCards::gotoScene("ad");
  ASSERT_TRUE(ready);
  ready(kiln::loadPicture(kiln::AdvertService::kHouseBanner));
  auto advert = engine->stage().findById("advert");
  ASSERT_TRUE(advert);
  EXPECT_EQ(advert->parent(), ad->view);
  EXPECT_EQ(ad->view->numChildren(), 4u);  // page, caption, button, advert on top
  script("key back\n");
  EXPECT_FALSE(engine->stage().findById("advert"));  // taken away on leaving
}

}  // namespace
}  // namespace vexmap
