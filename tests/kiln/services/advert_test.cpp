#include "kiln/services/advert.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "../../support/files.h"
#include "../../support/png_header.h"
#include "kiln/backend/headless/headless_backend.h"
#include "kiln/core/log.h"
#include "kiln/core/trace.h"
#include "kiln/display/shapes.h"
#include "kiln/engine.h"

namespace kiln {
namespace {

namespace fs = std::filesystem;

// The house advert the tests hand to the service (the engine names no picture of its own).
constexpr const char* kHousePicture = "images/ads/house.png";

// The header of a PNG of w x h: all that the headless backend reads of a picture.
class AdvertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setLogSink([this](LogLevel, const std::string& m) { logged.push_back(m); });
  }
  void TearDown() override {
    service.reset();
    engine.reset();
    setLogSink({});
  }
  // A started service on a stage of w x h, with the house picture at 640 x 100 unless told.
  AdvertService& start(double w = 480, double h = 800, bool housePicture = true) {
    if (housePicture) testing::writePngHeader(root / kHousePicture, 640, 100);
    EngineConfig config;
    config.width = w;
    config.height = h;
    config.device.resources = root.string();
    engine = std::make_unique<Engine>(std::make_unique<HeadlessBackend>(), config);
    std::string error;
    EXPECT_TRUE(engine->start(&error)) << error;
    trace.attach(engine->trace());
    service = std::make_unique<AdvertService>(*engine);
    service->setBannerSource(AdvertService::housePicture(kHousePicture));
    service->init("inneractive", "not set");
    return *service;
  }
  GroupRef advertLayer() { return engine->stage().layer(Stage::kAdvertLayer); }
  // The banners in the layer, less the shade that lies over the one on show.
  std::size_t shown() {
    auto layer = advertLayer();
    if (!layer) return 0;
    std::size_t n = 0;
    for (const auto& child : layer->children())
      if (child != service->shade()) ++n;
    return n;
  }

  testing::ScratchFolder scratch{"kiln-advert"};
  fs::path root = scratch.path();
  std::unique_ptr<Engine> engine;
  std::unique_ptr<AdvertService> service;
  TraceRecorder trace;
  std::vector<std::string> logged;
};

struct PlacementCase {
  const char* label;
  double stageW, stageH;
  Table options;
  Bounds expected;  // in content units
};

void PrintTo(const PlacementCase& c, std::ostream* os) {
  *os << c.label;
}

class BannerPlacementTest : public AdvertTest,
                            public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(BannerPlacementTest, TheBannerSpansTheStageFromItsTopLeftCorner) {
  const auto& c = GetParam();
  start(c.stageW, c.stageH).show("banner", c.options);
  ASSERT_EQ(shown(), 1u);
  auto banner = service->banner();
  ASSERT_TRUE(banner);
  EXPECT_EQ(advertLayer()->child(0), banner);
  Bounds b = banner->contentBounds();
  EXPECT_NEAR(b.xMin, c.expected.xMin, 1e-9);
  EXPECT_NEAR(b.yMin, c.expected.yMin, 1e-9);
  EXPECT_NEAR(b.xMax, c.expected.xMax, 1e-9);
  EXPECT_NEAR(b.yMax, c.expected.yMax, 1e-9);
  EXPECT_EQ(engine->stage().findById(AdvertService::kBannerId), banner);
}

INSTANTIATE_TEST_SUITE_P(
    Advert, BannerPlacementTest,
    ::testing::Values(
        PlacementCase{"TopOfAPortraitScreen",
                      480,
                      800,
                      Table{{"x", 0}, {"y", 0}, {"interval", 60}},
                      {0, 0, 480, 75}},
        PlacementCase{"AtTheBottom", 480, 800, Table{{"x", 0}, {"y", 725}}, {0, 725, 480, 800}},
        PlacementCase{"Landscape", 800, 480, Table{{"x", 0}, {"y", 0}}, {0, 0, 480, 75}},
        PlacementCase{"Shifted", 480, 800, Table{{"x", 20}, {"y", 30.5}}, {20, 30.5, 500, 105.5}},
        PlacementCase{"NoPosition", 480, 800, Table{}, {0, 0, 480, 75}},
        PlacementCase{
            "PositionNotANumber", 480, 800, Table{{"x", "left"}, {"y", true}}, {0, 0, 480, 75}}),
    [](const auto& info) { return info.param.label; });

TEST_F(AdvertTest, EachBannerPutUpAndTakenDownIsTracedOnce) {
  auto& ads = start();
  Table options{{"x", 0}, {"y", 0}};
  ads.show("banner", options);
  engine->loop().runFor(20000);
  ads.hide();
  ads.hide();  // nothing left to take down
  engine->loop().runFor(10000);
  ads.show("banner", options);
  ads.show("banner", options);  // the new banner replaces the one on show
  EXPECT_EQ(shown(), 1u);
  ads.hide();
  EXPECT_EQ(shown(), 0u);
  EXPECT_EQ(ads.banner(), nullptr);
  EXPECT_EQ(engine->stage().findById(AdvertService::kBannerId), nullptr);

  std::vector<std::pair<std::string, double>> seen;
  for (const auto& line : trace.lines) {
    std::string ev = line.get("ev").asText();
    if (ev.rfind("ad.", 0) != 0) continue;
    EXPECT_EQ(line.get("kind").asText(), "banner");
    seen.emplace_back(ev, line.get("t").asNumber());
  }
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, double>>{{"ad.show", 0},
                                                               {"ad.hide", 20000},
                                                               {"ad.show", 30000},
                                                               {"ad.show", 30000},
                                                               {"ad.hide", 30000}}));
}

// The shade lies over each banner shown, exactly on it, keeps its alpha from one banner to the
// next, goes when the banner does, and lets the banner's taps through.
TEST_F(AdvertTest, TheShadeCoversTheBannerOnShowAndKeepsItsDimming) {
  auto& ads = start(800, 480);
  auto picture = loadPicture(kHousePicture);
  ads.setBannerSource([&](const Table&, BannerReady ready) {
    ready({picture, "https://ads.example/click?id=7"});
  });
  auto shade = ads.shade();
  ASSERT_TRUE(shade);
  EXPECT_EQ(shade->alpha(), 0);
  EXPECT_EQ(shade->parent(), nullptr);
  shade->setAlpha(0.6);
  ads.show("banner", Table{{"x", 0}, {"y", 405}});
  ASSERT_TRUE(ads.banner());
  auto layer = advertLayer();
  ASSERT_EQ(layer->numChildren(), 2u);
  EXPECT_EQ(layer->child(1), shade);  // above the banner
  Bounds banner = ads.banner()->contentBounds(), over = shade->contentBounds();
  EXPECT_NEAR(over.xMin, banner.xMin, 1e-9);
  EXPECT_NEAR(over.yMin, banner.yMin, 1e-9);
  EXPECT_NEAR(over.xMax, banner.xMax, 1e-9);
  EXPECT_NEAR(over.yMax, banner.yMax, 1e-9);
  EXPECT_DOUBLE_EQ(shade->alpha(), 0.6);

  engine->tap(banner.centre().x, banner.centre().y);
  EXPECT_EQ(trace.of("browser").size(), 1u);

  ads.hide();
  EXPECT_EQ(shade->parent(), nullptr);
  EXPECT_EQ(layer->numChildren(), 0u);
  ads.show("banner", Table{{"x", 0}, {"y", 0}});
  EXPECT_EQ(shade->parent(), layer);
  EXPECT_DOUBLE_EQ(shade->alpha(), 0.6);
}

TEST_F(AdvertTest, ATapOnTheBannerNeverFallsThroughToTheScene) {
  auto& ads = start();
  auto scene = std::make_shared<Rect>(480, 800);
  scene->setPosition(240, 400);
  engine->stage().root()->insert(scene);
  std::vector<std::string> got;
  for (const char* event : {"touch", "tap"})
    scene->addEventListener(event, [&got](TouchEvent& e) {
      got.push_back(e.name);
      return true;
    });
  ads.show("banner", Table{{"x", 0}, {"y", 0}});
  engine->tap(240, 30);
  EXPECT_TRUE(got.empty());
  EXPECT_TRUE(trace.of("browser").empty()) << "a house advert opens no browser";
  engine->tap(240, 400);
  EXPECT_EQ(got, (std::vector<std::string>{"touch", "touch", "tap"}));
}

// The house advert leads where the app says; a served banner never runs that.
TEST_F(AdvertTest, ATapOnTheHouseAdvertRunsTheHouseTapAndOnAServedOneDoesNot) {
  auto& ads = start();
  int houseTaps = 0;
  ads.setHouseTap([&houseTaps] { ++houseTaps; });
  ads.show("banner", Table{{"x", 0}, {"y", 0}});
  engine->tap(240, 30);
  EXPECT_EQ(houseTaps, 1);
  ads.setBannerSource([](const Table&, BannerReady ready) {
    ready({std::make_shared<const Picture>(Picture{"served.png", {320, 50}}), "", false});
  });
  ads.show("banner", Table{{"x", 0}, {"y", 0}});
  engine->tap(240, 30);
  EXPECT_EQ(houseTaps, 1);
  auto taps = trace.of("ad.tap");
  ASSERT_EQ(taps.size(), 2u);
  EXPECT_TRUE(taps[0].get("house").truthy());
  EXPECT_FALSE(taps[1].get("house").truthy());
}

// A served picture of any shape is fitted whole into the strip, centred; only the strip takes
// taps, so a tall one does not cover the scene and open the browser for a tap meant for it.
TEST_F(AdvertTest, AServedPictureOfAnyShapeFitsItsStripAndTakesOnlyItsTaps) {
  struct Case {
    int w, h;
    Bounds expected;
  } cases[] = {
      {400, 600, {215, 0, 265, 75}},        // tall: as high as the strip
      {1280, 100, {0, 18.75, 480, 56.25}},  // wide: as wide as the strip
      {320, 50, {0, 0, 480, 75}},           // a banner's own shape fills it
  };
  auto& ads = start();
  auto scene = std::make_shared<Rect>(480, 800);
  scene->setPosition(240, 400);
  engine->stage().root()->insert(scene);
  int sceneTaps = 0;
  scene->addEventListener("tap", [&sceneTaps](TouchEvent&) {
    ++sceneTaps;
    return true;
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    trace.lines.clear();
    auto picture = std::make_shared<const Picture>(Picture{"served.png", {c.w, c.h}});
    ads.setBannerSource([&](const Table&, BannerReady ready) {
      ready({picture, "https://ads.example/click"});
    });
    ads.show("banner", Table{{"x", 0}, {"y", 0}});
    ASSERT_TRUE(ads.banner());
    Bounds b = ads.banner()->contentBounds();
    EXPECT_NEAR(b.xMin, c.expected.xMin, 1e-9);
    EXPECT_NEAR(b.yMin, c.expected.yMin, 1e-9);
    EXPECT_NEAR(b.xMax, c.expected.xMax, 1e-9);
    EXPECT_NEAR(b.yMax, c.expected.yMax, 1e-9);
    const int before = sceneTaps;
    engine->tap(240, 400);  // below the strip: the scene's
    EXPECT_EQ(sceneTaps, before + 1);
    EXPECT_TRUE(trace.of("browser").empty());
    engine->tap(240, 40);  // in the middle of the strip: the banner's
    EXPECT_EQ(sceneTaps, before + 1);
    EXPECT_EQ(trace.of("browser").size(), 1u);
  }
}

TEST_F(AdvertTest, OptionsReachTheSourceUnchangedAndItsAddressOpensOnATap) {
  auto& ads = start();
  Table received;
  auto picture = loadPicture(kHousePicture);
  ads.setBannerSource([&](const Table& options, BannerReady ready) {
    received = options;
    ready({picture, "https://ads.example/click?id=7"});
  });
  Table options{{"x", 0}, {"y", 0}, {"interval", 60}};
  ads.show("banner", options);
  EXPECT_TRUE(received.sameAs(options));
  engine->tap(100, 10);
  auto opened = trace.of("browser");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].get("url").asText(), "https://ads.example/click?id=7");
}

TEST_F(AdvertTest, AMissingPictureIsLoggedOnceAndShowsNothing) {
  auto& ads = start(480, 800, /*housePicture=*/false);
  for (int i = 0; i < 3; ++i) ads.show("banner", Table{{"x", 0}, {"y", 0}});
  ads.hide();
  EXPECT_EQ(shown(), 0u);
  EXPECT_TRUE(trace.of("ad.show").empty());
  EXPECT_TRUE(trace.of("ad.hide").empty());
  int mentions = 0;
  for (const auto& m : logged)
    if (m.find(kHousePicture) != std::string::npos) ++mentions;
  EXPECT_EQ(mentions, 1);
}

TEST_F(AdvertTest, ALateAnswerIsDroppedWhenTheBannerWasHiddenOrAskedForAgain) {
  auto& ads = start();
  auto picture = loadPicture(kHousePicture);
  std::vector<BannerReady> pending;
  ads.setBannerSource([&](const Table&, BannerReady ready) { pending.push_back(ready); });
  ads.show("banner", Table{});
  ads.hide();
  pending[0]({picture, ""});
  EXPECT_EQ(shown(), 0u);

  ads.show("banner", Table{});
  ads.show("banner", Table{});
  pending[1]({picture, ""});  // superseded by the third
  EXPECT_EQ(shown(), 0u);
  pending[2]({picture, ""});
  EXPECT_EQ(shown(), 1u);
  EXPECT_EQ(trace.of("ad.show").size(), 1u);

  ads.show("banner", Table{});
  service.reset();  // the answer outlives the service
  EXPECT_EQ(shown(), 0u);
  pending[3]({picture, ""});
  EXPECT_EQ(shown(), 0u);
}

TEST_F(AdvertTest, OnlyBannersAndOnlyOnceStarted) {
  start();
  AdvertService idle(*engine);
  idle.show("banner", Table{});
  service->show("fullscreen", Table{});
  EXPECT_EQ(shown(), 0u);
  EXPECT_TRUE(trace.of("ad.show").empty());
  EXPECT_FALSE(idle.initialised());
  EXPECT_EQ(service->provider(), "inneractive");
}

TEST_F(AdvertTest, ServiceWithNoSourceShowsNothingAndLoadsNoPicture) {
  start();  // the house picture is there, but this service was not handed it
  AdvertService bare(*engine);
  bare.init("inneractive", "not set");
  bare.show("banner", Table{});
  engine->loop().runFor(100);
  EXPECT_EQ(bare.banner(), nullptr);
  EXPECT_TRUE(trace.of("ad.show").empty());
}

}  // namespace
}  // namespace kiln
