#include "vexmap/widget/ccBackground.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "vexmap/lib/utility.h"
#include "widget_fixture.h"

namespace vexmap {
namespace {

// The main screen's pair: 480 x 800 and 800 x 480, the size of the screen either way.
constexpr const char* kPortrait = "images/bg/mapp.jpg";
constexpr const char* kLandscape = "images/bg/mapl.jpg";
// Pictures smaller than the screen: 24 x 24 and 400 x 240.
constexpr const char* kSmallPortrait = "images/dot.png";
constexpr const char* kSmallLandscape = "images/speech.png";

class BackgroundTest : public testing::WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    copyAssets({kPortrait, kLandscape, kSmallPortrait, kSmallLandscape});
    utility::init();
  }

  std::shared_ptr<ccBackground> make(const char* p = kPortrait, const char* l = kLandscape) {
    return place(ccBackground::create(p, l), 0, 0);
  }

  // Which picture shows, how it is turned, and that it is the only one and is centred.
  void expectShowing(const ccBackground& bg, const std::string& letter, double rotation,
                     const std::string& when) {
    SCOPED_TRACE(when);
    auto current = letter == "p" ? bg.portrait : bg.landscape;
    auto other = letter == "p" ? bg.landscape : bg.portrait;
    EXPECT_EQ(bg.which, letter);
    EXPECT_EQ(bg.image, current);
    EXPECT_TRUE(current->isVisible());
    EXPECT_FALSE(other->isVisible());
    EXPECT_EQ(current->rotation(), rotation);
    kiln::Bounds box = current->contentBounds();
    EXPECT_NEAR((box.xMin + box.xMax) / 2, utility::Screen().Centre.x, 1e-6);
    EXPECT_NEAR((box.yMin + box.yMax) / 2, utility::Screen().Centre.y, 1e-6);
  }
};

TEST_F(BackgroundTest, ABackgroundMadeSidewaysShowsThePortraitPictureUntilTheFirstTurn) {
  engine->orient("landscapeLeft");
  auto bg = make();
  EXPECT_TRUE(bg->is_listening);
  ASSERT_EQ(bg->numChildren(), 2u);
  EXPECT_EQ(bg->child(0), bg->portrait);  // the landscape picture lies above it
  expectShowing(*bg, "p", 0, "made");
  engine->orient("landscapeLeft");
  expectShowing(*bg, "l", 270, "first turn");
}

TEST_F(BackgroundTest, EachTurnShowsThePictureOfItsOrientationTurnedByItsAngle) {
  struct Step {
    const char* orientation;
    const char* letter;
    double rotation;
  } steps[] = {
      {"portraitUpsideDown", "p", 180}, {"portrait", "p", 0},
      {"landscapeLeft", "l", 270},      {"landscapeRight", "l", 90},
      {"portraitUpsideDown", "p", 180},
  };
  auto bg = make();
  for (const auto& s : steps) {
    engine->orient(s.orientation);
    expectShowing(*bg, s.letter, s.rotation, s.orientation);
  }
  EXPECT_EQ(bg->landscape->rotation(), 90);  // the hidden one keeps what it last had
}

// Started sideways, the screen is 800 x 480 and shows unturned while the device is held as it
// started: each picture turns by its angle less the start's, so that it stands upright to the
// one holding the device, and still covers the screen.
TEST_F(BackgroundTest, AfterAStartSidewaysEachTurnIsTakenFromTheStartOrientation) {
  useEngine(nullptr);
  kiln::EngineConfig config;
  config.width = 800;
  config.height = 480;
  config.device.resources = (root / "resources").string();
  useEngine(std::make_unique<kiln::Engine>(std::make_unique<kiln::HeadlessBackend>(true), config));
  std::string error;
  ASSERT_TRUE(engine->start(&error)) << error;
  ASSERT_EQ(engine->events().startOrientation(), "landscapeRight");
  utility::init();
  struct Step {
    const char* orientation;
    const char* letter;
    double rotation;
  } steps[] = {
      {"landscapeRight", "l", 0},      {"portrait", "p", 270},     {"landscapeLeft", "l", 180},
      {"portraitUpsideDown", "p", 90}, {"landscapeRight", "l", 0},
  };
  auto bg = make();
  const auto& screen = utility::Screen();
  for (const auto& s : steps) {
    engine->orient(s.orientation);
    expectShowing(*bg, s.letter, s.rotation, s.orientation);
    kiln::Bounds box = bg->image->contentBounds();
    EXPECT_LE(box.xMin, screen.x + 1e-6);
    EXPECT_LE(box.yMin, screen.y + 1e-6);
    EXPECT_GE(box.xMax, screen.x + screen.w - 1e-6);
    EXPECT_GE(box.yMax, screen.y + screen.h - 1e-6);
  }
}

// A decoded background takes 1.5 MB at 480 x 800: the picture of the other orientation is
// decoded only once a turn shows it, in the turn's own handler, so that the frame after the
// turn has it; the picture turned away from, and that of a paused background, are let go. Files are
// counted as the renderer hears of them.
TEST_F(BackgroundTest, OnlyThePictureShownIsDecodedAndTheOtherOnceATurnShowsIt) {
  std::vector<std::string> decoded;
  const kiln::DisplayServices saved = kiln::displayServices();
  kiln::DisplayServices services = saved;
  services.preparePicture = [&](const std::string& file) {
    decoded.push_back(std::filesystem::path(file).filename().string());
  };
  std::vector<std::string> released;
  services.releasePicture = [&](const std::string& file) {
    released.push_back(std::filesystem::path(file).filename().string());
  };
  kiln::setDisplayServices(services);
  auto bg = make();
  EXPECT_EQ(decoded, std::vector<std::string>{"mapp.jpg"});
  engine->orient("portraitUpsideDown");  // the same picture, turned
  EXPECT_EQ(decoded, std::vector<std::string>{"mapp.jpg"});
  engine->orient("landscapeLeft");
  EXPECT_EQ(decoded, (std::vector<std::string>{"mapp.jpg", "mapl.jpg"}));
  expectShowing(*bg, "l", 270, "turned");
  EXPECT_EQ(released, std::vector<std::string>{"mapp.jpg"}) << "the one turned away from";
  // Paused as its screen goes, it lets its picture go before the next screen decodes its own.
  bg->pause();
  EXPECT_EQ(released, (std::vector<std::string>{"mapp.jpg", "mapl.jpg"}));
  engine->orient("portrait");  // missed
  bg->resume();
  EXPECT_EQ(decoded.back(), "mapl.jpg") << "resumed on the picture current before";
  engine->orient("portrait");
  EXPECT_EQ(decoded.back(), "mapp.jpg") << "asked again: the renderer may have let it go";
  kiln::setDisplayServices(saved);
}

TEST_F(BackgroundTest, ADeviceLyingFlatChangesNothing) {
  auto bg = make();
  engine->orient("landscapeRight");
  for (const char* flat : {"faceUp", "faceDown", ""}) {
    engine->orient(flat);
    expectShowing(*bg, "l", 90, flat);
  }
  EXPECT_EQ(messages("DEBUG"), (std::vector<std::string>{
                                   "ccBackground: no picture for orientation faceUp",
                                   "ccBackground: no picture for orientation faceDown",
                                   "ccBackground: no picture for orientation ",
                               }));
}

TEST_F(BackgroundTest, PausedItMissesTurnsAndResumedItShowsTheOldPictureUntilTheNext) {
  auto bg = make();
  bg->pause();
  bg->pause();
  EXPECT_FALSE(bg->is_listening);
  engine->orient("landscapeLeft");
  expectShowing(*bg, "p", 0, "paused");
  bg->resume();
  bg->resume();
  EXPECT_TRUE(bg->is_listening);
  expectShowing(*bg, "p", 0, "resumed");
  engine->orient("landscapeRight");
  expectShowing(*bg, "l", 90, "next turn");
  bg->pause();  // once: a second listener from the second resume would still hear turns
  engine->orient("portrait");
  expectShowing(*bg, "l", 90, "paused again");
}

TEST_F(BackgroundTest, APictureSmallerThanTheScreenIsEnlargedOnceToCoverIt) {
  auto bg = make(kSmallPortrait, kSmallLandscape);
  const auto& screen = utility::Screen();
  auto covers = [&](const kiln::DisplayObjectRef& picture) {
    kiln::Bounds box = picture->contentBounds();
    const double e = 1e-6;
    return box.xMin <= screen.x + e && box.yMin <= screen.y + e &&
           box.xMax >= screen.x + screen.w - e && box.yMax >= screen.y + screen.h - e;
  };
  EXPECT_DOUBLE_EQ(bg->portrait->xScale(), 800.0 / 24);
  EXPECT_TRUE(covers(bg->portrait));
  engine->orient("landscapeLeft");
  EXPECT_DOUBLE_EQ(bg->landscape->xScale(), 800.0 / 240);
  EXPECT_TRUE(covers(bg->landscape));
  engine->orient("portraitUpsideDown");
  engine->orient("landscapeRight");
  EXPECT_DOUBLE_EQ(bg->landscape->xScale(), 800.0 / 240);  // never enlarged twice
  EXPECT_DOUBLE_EQ(bg->landscape->yScale(), 800.0 / 240);
  expectShowing(*bg, "l", 90, "turned back");
}

TEST_F(BackgroundTest, APictureThatCannotBeLoadedIsLeftOut) {
  auto bg = make(kPortrait, "images/bg/nowhere.jpg");
  EXPECT_EQ(bg->landscape, nullptr);
  EXPECT_EQ(bg->numChildren(), 1u);
  EXPECT_EQ(messages("WARN"),
            std::vector<std::string>{"ccBackground: cannot load picture images/bg/nowhere.jpg"});
  engine->orient("landscapeLeft");
  EXPECT_EQ(bg->which, "l");
  EXPECT_EQ(bg->image, nullptr);
  EXPECT_FALSE(bg->portrait->isVisible());
  bg->pause();
  bg->resume();
  engine->orient("portrait");
  EXPECT_EQ(bg->image, bg->portrait);
  EXPECT_TRUE(bg->portrait->isVisible());
}

TEST_F(BackgroundTest, ABackgroundThatIsGoneHearsNoMoreTurns) {
  auto bg = make();
  std::weak_ptr<ccBackground> weak = bg;
  bg->removeSelf();
  bg.reset();
  EXPECT_TRUE(weak.expired());
  engine->orient("landscapeLeft");  // nothing left to call, nothing fails
  EXPECT_TRUE(messages("ERROR").empty());
}

}  // namespace
}  // namespace vexmap
