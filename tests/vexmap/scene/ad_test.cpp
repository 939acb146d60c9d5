// The advert break on the virtual clock: the SKIP countdown, the press that leaves, the back key,
// and the advert image laid over the page.
#include "vexmap/scene/ad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "kiln/script/script.h"
#include "startup_fixture.h"
#include "vexmap/lib/cAds.h"
#include "vexmap/lib/cInnerActive.h"

namespace vexmap {
namespace {

constexpr double kMainAt = 7000;

// Every object of a tree in the order it is drawn.
std::vector<const kiln::DisplayObject*> drawOrder(const kiln::GroupRef& group) {
  std::vector<const kiln::DisplayObject*> out;
  for (const auto& child : group->children()) {
    out.push_back(child.get());
    if (auto inner = std::dynamic_pointer_cast<kiln::Group>(child)) {
      auto below = drawOrder(inner);
      out.insert(out.end(), below.begin(), below.end());
    }
  }
  return out;
}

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
  // The advert server as a stand-in: the reply waits in `reply` until answer(), the image in
  // `ready`.
  void useServer() {
    cInnerActive::state().network.isNetReachable = [] { return true; };
    // The main screen's banner asks too: it gets no advert (and shows the house one).
    cInnerActive::state().network.get = [this](const std::string& url, const std::string&,
                                               cInnerActive::Network::Reply done) {
      if (url.find("&fs=true") == std::string::npos) return done(std::nullopt);
      reply = done;
    };
    cInnerActive::state().network.loadRemoteImage =
        [this](const std::string&, const std::string&, cInnerActive::ImageReady r) { ready = r; };
  }
  void answer() {
    ASSERT_TRUE(reply);
    auto done = std::exchange(reply, nullptr);
    done("<r><tns:Url>http://a.test/</tns:Url><tns:Image>http://a.test/i.png</tns:Image></r>");
  }
  std::shared_ptr<cAdScene> ad;
  cInnerActive::Network::Reply reply;
  cInnerActive::ImageReady ready;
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

TEST_F(AdSceneTest, ThePageCaptionAndButtonAreLaidOutAndTheAdvertGoesBetweenThem) {
  cCards::gotoScene("ad");
  EXPECT_DOUBLE_EQ(ad->Button->width(), 150);
  EXPECT_DOUBLE_EQ(ad->Button->height(), 50);
  EXPECT_DOUBLE_EQ(ad->Button->labelText().style().size, 30);
  EXPECT_DOUBLE_EQ(ad->Button->y(), 800 - 50);
  EXPECT_DOUBLE_EQ(ad->Button->x(), 240);
  // Without a network no advert is asked for; with one, its image lies over the page and
  // under the caption and SKIP.
  EXPECT_FALSE(engine->stage().findById("advert"));
  useServer();
  script("key back\n");
  cCards::gotoScene("ad");
  answer();
  ASSERT_TRUE(ready);
  ready(kiln::loadPicture(cAds::houseBanner));
  auto advert = engine->stage().findById("advert");
  ASSERT_TRUE(advert);
  EXPECT_EQ(advert->parent(), ad->AdLayer);
  ASSERT_EQ(ad->view->numChildren(), 4u);  // page, advert layer, caption, button
  EXPECT_EQ(ad->view->child(1), ad->AdLayer);
  EXPECT_EQ(ad->view->child(3), ad->Button);
  script("key back\n");
  EXPECT_FALSE(engine->stage().findById("advert"));  // taken away on leaving
}

// The app asks for an advert of the whole screen: SKIP, its countdown and the caption stay on
// top of it, and a tap on SKIP is SKIP's, not the advert's.
TEST_F(AdSceneTest, AnAdvertOfTheWholeScreenLeavesSkipOnTopAndTappable) {
  useServer();
  cCards::gotoScene("ad");
  answer();
  ASSERT_TRUE(ready);
  ready(std::make_shared<const kiln::Picture>(kiln::Picture{"screen.png", {480, 800}}));
  auto advert = engine->stage().findById("advert");
  ASSERT_TRUE(advert);
  // Drawn in tree order: the advert comes before (beneath) the caption and SKIP.
  auto order = drawOrder(ad->view);
  auto place = [&order](const kiln::DisplayObject* o) {
    return std::find(order.begin(), order.end(), o) - order.begin();
  };
  EXPECT_LT(place(advert.get()), place(ad->Button.get()));
  EXPECT_LT(place(advert.get()), place(ad->view->child(2).get()));  // the caption
  engine->loop().runFor(5000);
  ASSERT_EQ(label(), "SKIP");
  kiln::Point at = ad->Button->localToContent({0, 0});
  engine->tap(at.x, at.y);
  EXPECT_EQ(cCards::getCurrentSceneName(), "main");
  EXPECT_TRUE(trace.of("browser").empty());
}

// The advert's reply takes its time: the break's countdown, its frames and SKIP carry on.
TEST_F(AdSceneTest, TheCountdownAndSkipRunWhileTheAdvertIsOnItsWay) {
  useServer();
  int frames = 0;
  auto counting = engine->loop().addFrameListener([&frames](const kiln::FrameInfo&) { ++frames; });
  cCards::gotoScene("ad");
  ASSERT_TRUE(reply);  // asked for, not yet answered
  engine->loop().runFor(3000);
  EXPECT_EQ(label(), "SKIP...2");
  EXPECT_GE(frames, 170);
  EXPECT_EQ(cCards::getCurrentSceneName(), "ad");
  answer();
  ASSERT_TRUE(ready);
  engine->loop().runFor(1000);
  EXPECT_EQ(label(), "SKIP...1");  // the answer changed nothing of the countdown
  ready(kiln::loadPicture(cAds::houseBanner));
  EXPECT_TRUE(engine->stage().findById("advert"));
  engine->loop().runFor(1000);
  script("tap-id skip\nexpect-scene main\n");
  engine->loop().removeFrameListener(counting);
}

// A reply that comes after the break was left is for an advert nobody sees: dropped.
TEST_F(AdSceneTest, AReplyAfterTheBreakWasLeftShowsNothing) {
  useServer();
  cCards::gotoScene("ad");
  script("key back\nexpect-scene main\n");
  answer();
  EXPECT_FALSE(ready);  // no image asked for
  EXPECT_FALSE(engine->stage().findById("advert"));
  auto info = messages("INFO");
  EXPECT_NE(std::find(info.begin(), info.end(), "advert reply of an older request dropped"),
            info.end());
}

}  // namespace
}  // namespace vexmap
