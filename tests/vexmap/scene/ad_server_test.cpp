// The advert break against a local advert server: the app started through its entry sequence
// and pointed at 127.0.0.1, driven by scripts on the virtual clock. Network work in flight (the
// reachability probe, image downloads) is waited for by the run loop, so no test sleeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "../../support/local_server.h"
#include "../../support/picture_files.h"
#include "kiln/script/script.h"
#include "startup_fixture.h"
#include "vexmap/app.h"
#include "vexmap/lib/cHttp.h"
#include "vexmap/lib/cInnerActive.h"
#include "vexmap/lib/cSettings.h"

namespace vexmap {
namespace {

constexpr double kMainAt = 7000;  // the splash hands over without a touch
constexpr const char* kPath = "/simpleM2M/clientRequestAd";

class AdServerTest : public testing::StartupTest {
 protected:
  void SetUp() override {
    testing::StartupTest::SetUp();
    linkAppAssets();
    image = testing::readFile(std::filesystem::path(VEXMAP_ASSETS_DIR) / "images/ads/house.png");
    advertImage = image;
    auto& s = server.server();
    s.Get(kPath, [this](const httplib::Request& req, httplib::Response& res) {
      bool fullScreen = req.has_param("fs");
      {
        std::lock_guard lock(mutex);
        (fullScreen ? fullScreenTargets : bannerTargets).push_back(req.target);
        agents.push_back(req.get_header_value("User-Agent"));
      }
      if (fullScreen && stallFullScreen) server.stall();
      if (fullScreen && probeTheLoop) probeLoopInFlight();
      // The banner's picture is its own, so the break's download can be told apart.
      std::string body = reply;
      if (!fullScreen) body.replace(body.find("/ad.png"), 7, "/banner.png");
      res.set_content(body, "text/xml");
    });
    s.Get("/ad.png|/banner.png", [this](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.path == "/ad.png" ? advertImage : image, "image/png");
    });
    server.start();
    reply = replyWith(R"(<tns:Client ID="C-1"/>)");
  }
  void TearDown() override {
    server.stop();
    testing::StartupTest::TearDown();
  }

  std::string replyWith(const std::string& client) const {
    return "<?xml version=\"1.0\"?><tns:Response xmlns:tns=\"urn:ad\">" + client +
           "<tns:Ad><tns:Url>http://127.0.0.1/click</tns:Url><tns:Image>" + server.url("/ad.png") +
           "</tns:Image></tns:Ad></tns:Response>";
  }

  // Starts the app pointed at the local server (or at `reachable` for the probe) with short
  // request time-outs, and waits for its first screen.
  void startPointedAtServer(bool simulator, const std::string& reachable = "",
                            const char* timeoutMs = "300") {
    makeEngine(simulator);
    Options options;
    options.headless = true;
    options.simulator = simulator;
    options.settings = {{"InnerActive_BASE_URL", server.url("/simpleM2M/")},
                        {"reachableDomain", reachable.empty() ? server.host() : reachable},
                        {cHttp::connectTimeoutKey, "200"},
                        {cHttp::timeoutKey, timeoutMs}};
    ASSERT_TRUE(startApp(*engine, options, &error)) << error;
    runTo(simulator ? 100 : kMainAt);
  }
  // Two nags played out, then the third started: the advert break.
  void thirdNagOnMain() {
    script("tap-id nagButton\nwait 15000\ntap-id nagButton\nwait 15000\n");
    script("tap-id nagButton\nwait 400\nexpect-scene ad\n");
  }
  // The third tile tapped on the soundboard (the simulator's first screen): the advert break.
  void thirdTileOnSoundboard() {
    tapAShownTile();
    script("wait 15000\n");
    tapAShownTile();
    script("wait 15000\n");
    tapAShownTile();
    script("wait 400\nexpect-scene ad\n");
  }
  // The list moves, so the tile to tap is whichever shows now with nothing over its centre:
  // one half under the title band, or half off the screen, would not take the tap (where the
  // list stands after a nag depends on how long the nag lasted).
  void tapAShownTile() {
    for (int tile = 1; tile <= 28; ++tile) {
      std::string id = "tile" + std::to_string(tile);
      auto object = engine->stage().findById(id);
      if (!object) continue;
      auto hits = engine->stage().hitList(object->contentBounds().centre());
      if (hits.empty() || hits.front() != object) continue;
      script("tap-id " + id + "\n");
      return;
    }
    FAIL() << "no tile shows";
  }

  std::vector<std::string> fullScreen() {
    std::lock_guard lock(mutex);
    return fullScreenTargets;
  }
  std::vector<std::string> banner() {
    std::lock_guard lock(mutex);
    return bannerTargets;
  }
  std::vector<std::string> all() {
    std::lock_guard lock(mutex);
    std::vector<std::string> out = bannerTargets;
    out.insert(out.end(), fullScreenTargets.begin(), fullScreenTargets.end());
    return out;
  }
  std::string hid() { return cInnerActive::encode(engine->device().deviceId()); }
  std::vector<kiln::Table> httpLines(const std::string& url) const {
    std::vector<kiln::Table> out;
    for (const auto& line : trace.of("http"))
      if (line.get("url").asText() == url) out.push_back(line);
    return out;
  }
  std::size_t fullScreenShows() const {
    std::size_t n = 0;
    for (const auto& line : trace.of("ad.show"))
      if (line.get("kind").asText() == "fullscreen") ++n;
    return n;
  }
  bool advertShown() {
    auto advert = engine->stage().findById(cInnerActive::advertId);
    return advert && advert->isVisible();
  }

  // On the server's thread, while the advert request is in flight: posts work to the loop and
  // waits (a second at most) for the loop to run it, noting what the break showed then.
  void probeLoopInFlight() {
    std::unique_lock lock(mutex);
    engine->loop().post([this] {
      std::lock_guard inner(mutex);
      auto skip = engine->stage().findById("skip");
      seenInFlight = cCards::getCurrentSceneName().value_or("none") +
                     (skip && skip->isVisible() ? " skip" : "");
      probed.notify_all();
    });
    probed.wait_for(lock, std::chrono::seconds(1), [this] { return !seenInFlight.empty(); });
    ranInFlight = !seenInFlight.empty();
  }

  kiln::testing::LocalServer server;
  std::string image;
  std::string advertImage;  // the break's picture
  bool probeTheLoop = false;
  std::condition_variable probed;
  std::string seenInFlight;
  bool ranInFlight = false;
  std::string reply;
  bool stallFullScreen = false;
  std::mutex mutex;
  std::vector<std::string> fullScreenTargets, bannerTargets, agents;
};

class AdServerUrlTest : public AdServerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AdServerUrlTest, TheRequestIsExactOnADeviceAndTheSimulatorAddsTest) {
  const bool simulator = GetParam();
  reply = replyWith("");  // no client id: every request has the first one's form
  startPointedAtServer(simulator);
  if (simulator) {
    thirdTileOnSoundboard();
  } else {
    thirdNagOnMain();
  }
  ASSERT_EQ(fullScreen().size(), 1u);
  EXPECT_EQ(fullScreen()[0], std::string(kPath) +
                                 "?v=Sm2m-1.5.3&aid=Tovarin_vexmap_Android&w=480&h=800" +
                                 (simulator ? "&test=1" : "") + "&hid=" + hid() + "&fs=true");
  {
    std::lock_guard lock(mutex);
    for (const std::string& agent : agents) EXPECT_EQ(agent, cInnerActive::forceUserAgent);
  }
  // The trace names the request as sent.
  EXPECT_EQ(httpLines(server.url(fullScreen()[0])).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Paths, AdServerUrlTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "simulator" : "device"; });

TEST_F(AdServerTest, TheFirstRequestCarriesNoClientIdAndLaterOnesTheStoredOne) {
  startPointedAtServer(false);
  thirdNagOnMain();
  script("wait 5000\ntap-id skip\nexpect-scene main\nwait 15000\n");
  script("tap-id nagButton\nwait 15000\ntap-id nagButton\nwait 15000\n");
  script("tap-id nagButton\nwait 400\nexpect-scene ad\n");
  std::vector<std::string> requests = all();
  ASSERT_GE(requests.size(), 2u);
  ASSERT_EQ(fullScreen().size(), 2u);
  // The banner asks first; whichever comes first knows no client yet.
  std::string first = banner().empty() ? fullScreen()[0] : banner()[0];
  EXPECT_EQ(first.find("&cid="), std::string::npos) << first;
  for (const std::string& later : fullScreen())
    EXPECT_NE(later.find("&cid=C-1&hid="), std::string::npos) << later;
  EXPECT_EQ(cSettings::get(cInnerActive::cidKey).asText(), "C-1");
}

// The main screen's banner: the server's when the network is up, the house advert otherwise.
TEST_F(AdServerTest, TheBannerComesFromTheServerWhenTheNetworkIsUpAndFromTheHouseOtherwise) {
  for (bool up : {true, false}) {
    SCOPED_TRACE(up ? "network up" : "network down");
    trace.lines.clear();
    resetModules();
    std::size_t asked = banner().size();
    startPointedAtServer(false, up ? "" : kiln::testing::closedPortHost());
    engine->loop().runFor(100);  // the banner's request and picture, waited for in flight
    auto shown = engine->stage().findById("banner");
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isVisible());
    // Shown at init and again at the entry: one request (and picture) or more when up.
    EXPECT_EQ(httpLines(server.url("/banner.png")).empty(), !up);
    EXPECT_EQ(banner().size() > asked, up);
  }
}

TEST_F(AdServerTest, WithTheNetworkDownNothingIsRequestedAndTheBreakStillRuns) {
  startPointedAtServer(false, kiln::testing::closedPortHost());
  thirdNagOnMain();
  script("wait 5000\ntap-id skip\nexpect-scene main\n");
  EXPECT_TRUE(all().empty());
  EXPECT_FALSE(cHttp::state().isNetReachable);
  EXPECT_EQ(fullScreenShows(), 0u);
  auto info = messages("INFO");
  EXPECT_NE(std::find(info.begin(), info.end(), "not displaying ads - net unreachable"),
            info.end());
}

TEST_F(AdServerTest, AStalledServerIsGivenUpOnAndTheBreakGoesOn) {
  stallFullScreen = true;
  startPointedAtServer(false);
  thirdNagOnMain();
  ASSERT_EQ(fullScreen().size(), 1u);
  auto lines = httpLines(server.url(fullScreen()[0]));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].get("status").asNumber(), 0);  // no reply
  EXPECT_FALSE(advertShown());
  auto errors = messages("ERROR");
  EXPECT_NE(std::find(errors.begin(), errors.end(), "no ad returned"), errors.end());
  // The countdown was not held up: SKIP works 5 s on, as ever.
  script("wait 5000\ntap-id skip\nexpect-scene main\n");
}

// The request of the break runs off the loop: while it is in flight the loop runs, the break
// and its SKIP already show, and the advert arrives later without holding the countdown up.
TEST_F(AdServerTest, TheLoopRunsWhileTheBreaksRequestIsInFlight) {
  probeTheLoop = true;
  startPointedAtServer(false, "", "3000");
  thirdNagOnMain();
  ASSERT_EQ(fullScreen().size(), 1u);
  {
    std::lock_guard lock(mutex);
    EXPECT_TRUE(ranInFlight);
    EXPECT_EQ(seenInFlight, "ad skip");
  }
  EXPECT_TRUE(advertShown());
  script("wait 5000\ntap-id skip\nexpect-scene main\n");
}

// Entering the main screen starts the banner cycle once: one banner request, not two.
TEST_F(AdServerTest, TheMainScreenAsksForItsBannerOnce) {
  startPointedAtServer(false);
  EXPECT_EQ(banner().size(), 1u);
  EXPECT_EQ(httpLines(server.url("/banner.png")).size(), 1u);
  engine->loop().runFor(30000);  // shown 20 s, hidden 10 s, shown again
  EXPECT_EQ(banner().size(), 2u);
}

// A picture is checked before it is shown: one larger than a screen needs is refused from its
// header; one that does not decode is refused too. Neither is shown, traced or tappable.
struct PictureCase {
  const char* label;
  unsigned side;  // the size the header claims; 0: a good header followed by garbage
};

class AdServerPictureTest : public AdServerTest,
                            public ::testing::WithParamInterface<PictureCase> {};

TEST_P(AdServerPictureTest, APictureThatIsTooLargeOrDoesNotDecodeIsNotShown) {
  const PictureCase& c = GetParam();
  advertImage = c.side ? kiln::testing::claimingSize(image, c.side, c.side)
                       : image.substr(0, 33) + std::string(5000, '\x5a');
  startPointedAtServer(false);
  thirdNagOnMain();
  EXPECT_EQ(httpLines(server.url("/ad.png")).size(), 1u);  // it was fetched
  EXPECT_FALSE(engine->stage().findById(cInnerActive::advertId));
  EXPECT_EQ(fullScreenShows(), 0u);
  auto warnings = messages("WARN");
  EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [](const std::string& m) {
    return m.rfind("advert image refused: ", 0) == 0;
  }));
  script("tap 240 400\nwait 100\n");
  EXPECT_TRUE(trace.of("browser").empty());
  script("wait 5000\ntap-id skip\nexpect-scene main\n");
}

INSTANTIATE_TEST_SUITE_P(Pictures, AdServerPictureTest,
                         ::testing::Values(PictureCase{"Claims12000", 12000},
                                           PictureCase{"Claims30000", 30000},
                                           PictureCase{"GarbageAfterTheHeader", 0}),
                         [](const auto& info) { return info.param.label; });

TEST_F(AdServerTest, TheThirdNagBringsTheBreakWithTheServersAdvertAndSkipWorksAfterFiveSeconds) {
  startPointedAtServer(false);
  thirdNagOnMain();
  ASSERT_EQ(fullScreen().size(), 1u);
  EXPECT_EQ(httpLines(server.url(fullScreen()[0])).size(), 1u);
  EXPECT_EQ(httpLines(server.url("/ad.png")).size(), 1u);  // the download, traced too
  EXPECT_TRUE(advertShown());
  EXPECT_EQ(fullScreenShows(), 1u);
  auto advert = engine->stage().findById(cInnerActive::advertId);
  ASSERT_TRUE(advert);
  // A tap on SKIP before the countdown ends does nothing; after it, back to the navigator.
  script("wait 4000\ntap-id skip\nwait 100\nexpect-scene ad\n");
  script("wait 1000\ntap-id skip\nexpect-scene main\n");
  EXPECT_FALSE(advertShown());
}

// Replies of every kind, through the real server: names in any case, a reply that is not XML,
// a client id that tries to change the request, a click address that is no web address.
TEST_F(AdServerTest, RepliesAreReadWithoutRegardToCaseAndTheirOutsideTextStaysData) {
  reply =
      "<?xml version=\"1.0\"?><TNS:RESPONSE xmlns:tns=\"urn:ad\"><TNS:CLIENT ID=\"C-2\"/>"
      "<tns:ad><TNS:URL>http://127.0.0.1/click</TNS:URL><Tns:Image>" +
      server.url("/ad.png") + "</Tns:Image></tns:ad></TNS:RESPONSE>";
  startPointedAtServer(false);
  thirdNagOnMain();
  EXPECT_TRUE(advertShown());
  EXPECT_EQ(cSettings::get("inner_cid"), kiln::Value("C-2"));
}

TEST_F(AdServerTest, AReplyThatIsNotXmlShowsNothingAndTheBreakGoesOn) {
  reply = "<tns:Response><tns:Ad><tns:Image>";
  startPointedAtServer(false);
  thirdNagOnMain();
  EXPECT_FALSE(advertShown());
  EXPECT_EQ(fullScreenShows(), 0u);
  script("wait 5000\ntap-id skip\nexpect-scene main\n");
}

TEST_F(AdServerTest, AHostileClientIdIsEncodedInTheNextRequestAndKeptAcrossARestart) {
  reply = replyWith(R"(<tns:Client ID="x&amp;aid=evil#"/>)");
  startPointedAtServer(false);
  const std::string encoded = "&cid=x%26aid%3Devil%23&";
  // The banner asks at once and again when the cycle brings it back: the second carries the id.
  engine->loop().runFor(30000);
  ASSERT_GE(banner().size(), 2u);
  EXPECT_EQ(banner()[0].find("&cid="), std::string::npos);
  EXPECT_NE(banner()[1].find(encoded), std::string::npos) << banner()[1];
  for (const auto& target : all()) EXPECT_EQ(target.find("aid=evil"), std::string::npos);

  // A new run reads the stored id from the settings file before its first request.
  std::size_t before = banner().size();
  resetModules();
  startPointedAtServer(false);
  ASSERT_GT(banner().size(), before);
  EXPECT_NE(banner()[before].find(encoded), std::string::npos) << banner()[before];
}

TEST_F(AdServerTest, AClickAddressThatIsNoWebAddressIsRefused) {
  reply =
      "<?xml version=\"1.0\"?><tns:Response xmlns:tns=\"urn:ad\"><tns:Ad>"
      "<tns:Url>file:///etc/passwd</tns:Url><tns:Image>" +
      server.url("/ad.png") + "</tns:Image></tns:Ad></tns:Response>";
  startPointedAtServer(false);
  thirdNagOnMain();
  ASSERT_TRUE(advertShown());
  script("tap-id advert\nwait 100\n");
  auto opened = trace.of("browser");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].get("url").asText(), "file:///etc/passwd");
  EXPECT_TRUE(opened[0].get("refused").truthy());
}

}  // namespace
}  // namespace vexmap
