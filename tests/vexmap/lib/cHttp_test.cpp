/*
 * Runs cHttp against a web server on the same machine and checks both what is sent and what the
 * caller gets back. A test first calls startApp, which builds the engine and names the local
 * server as the reachable host, and then makes a request. Nothing is answered until the engine's
 * loop runs, so the helpers issue a call, check that it is still open, and then run the loop.
 * Server handlers work beside the test, and the /slow one shares a flag with it under a mutex. Log
 * messages and "http" trace lines show what cHttp did on the way.
 */
#include "vexmap/lib/cHttp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "../../support/local_server.h"
#include "app_fixture.h"
#include "vexmap/requires/AppGlobals.h"

namespace vexmap {
namespace {

using testing::AppTest;
using testing::thrown;

class HttpTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    auto& s = server.server();
    // The one route that records its requests, so the index given to seenHeader counts requests to
    // /ad and no others.
    s.Get("/ad", [this](const httplib::Request& req, httplib::Response& res) {
      server.record(req);
      res.set_content("<ad/>", "application/xml");
    });
    s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("gone", "text/html");
    });
    s.Get("/empty", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("", "text/plain");
    });
    // A chunked reply carries no Content-Length. The provider writes its 9 bytes at offset 0 and
    // then ends the body.
    s.Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
        if (offset == 0) sink.write("in pieces", 9);
        sink.done();
        return true;
      });
    });
    // An error status on purpose: the connectivity check has to accept a reply of this kind as a
    // sign of life.
    s.Get("/", [](const httplib::Request&, httplib::Response& res) { res.status = 503; });
    s.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
      server.stall();
      res.set_content("late", "text/plain");
    });
    // Answers once the loop has run work posted to it while this request was in flight (or
    // after a second without: then the loop was held).
    s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      // Taken before the post and let go by wait_for while it waits, so the posted work can set
      // the flag only once this handler is waiting.
      std::unique_lock lock(probeMutex);
      engine->loop().post([this] {
        std::lock_guard inner(probeMutex);
        loopRanInFlight = true;
        probeSignal.notify_all();
      });
      probeSignal.wait_for(lock, std::chrono::seconds(1), [this] { return loopRanInFlight; });
      res.set_content("slow", "text/plain");
    });
    server.start();
  }
  void TearDown() override {
    // Lets go of a handler still held in /stall before the rest is taken down.
    server.release();
    AppTest::TearDown();
  }
  // A device (or simulator) run whose configuration points at the local server.
  void startApp(bool simulator, std::vector<std::pair<std::string, std::string>> overrides = {}) {
    // The order matters: the engine comes first, and config.json has to be written before
    // AppGlobals::create is given the overrides.
    makeEngine(simulator);
    cDebug::load();
    cDebug::setLevel(DEBUG__DEBUG);
    testing::writeFile(root / "resources" / "config.json",
                       R"({"Facebook_APP_ID": "1", "Facebook_PAGE_URL": "p",
                           "Facebook_STORYID": "s", "Flurry_APP_ID": "f",
                           "reachableDomain": "www.example.com"})");
    overrides.emplace_back("reachableDomain", server.host());
    AppGlobals::create(overrides);
  }
  // A GET through cHttp: it returns at once and its answer comes on the loop.
  std::optional<std::string> fetched(const std::string& url) {
    // Two layers tell two cases apart: an empty outer optional means the callback never ran, an
    // empty inner one that it ran with no data.
    std::optional<std::optional<std::string>> got;
    cHttp::get(url, [&got](const std::optional<std::string>& body) { got = body; });
    EXPECT_FALSE(got) << url << " answered before the loop ran";
    // Adds no time to the clock, yet the answer is expected once it returns, so it has to see the
    // open request through.
    engine->loop().runFor(0);
    EXPECT_TRUE(got) << url << ": no answer";
    // Flattens the layers: to the caller, no answer and no data look the same, and the check above
    // is what reports the former.
    return got.value_or(std::nullopt);
  }
  bool connectivity() {
    std::optional<bool> got;
    cHttp::checkConnectivity([&got](bool reachable) { got = reachable; });
    EXPECT_FALSE(got) << "answered before the loop ran";
    engine->loop().runFor(0);
    EXPECT_TRUE(got) << "no answer";
    return got.value_or(false);
  }
  // Returns a bracketed text when the request or the header is missing, so a comparison fails with
  // a readable reason instead of reading past the end.
  std::string seenHeader(std::size_t request, const char* name) {
    auto seen = server.seen();
    if (request >= seen.size()) return "(no request)";
    auto it = seen[request].find(name);
    return it == seen[request].end() ? "(absent)" : it->second;
  }

  kiln::testing::LocalServer server;
  // Guards loopRanInFlight, which the loop's work sets and the /slow handler waits on.
  std::mutex probeMutex;
  std::condition_variable probeSignal;
  bool loopRanInFlight = false;
};

// The forced agent is used up by the first request, and the second falls back to the one computed
// from the device.
TEST_F(HttpTest, SendsTheHeadersAndAForcedAgentForOneRequestOnly) {
  startApp(false);
  cHttp::state().forceUserAgent = "advert-agent/1";
  EXPECT_EQ(fetched(server.url("/ad")), "<ad/>");
  EXPECT_EQ(fetched(server.url("/ad")), "<ad/>");
  EXPECT_EQ(seenHeader(0, "Accept"),
            "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
  EXPECT_EQ(seenHeader(0, "Accept-Language"), "en-GB,en-US;q=0.8,en;q=0.6");
  EXPECT_EQ(seenHeader(0, "User-Agent"), "advert-agent/1");
  kiln::Device& device = engine->device();
  const std::string computed =
      "Mozilla/5.0 (Linux; U; Android 2.2; " + device.model() + " Build/" +
      device.platformVersion() +
      ") AppleWebKit/533.17.9 (KHTML, like Gecko) Version/5.0.2 Mobile/8J2 "
      "Safari/6533.18.5";
  EXPECT_EQ(seenHeader(1, "User-Agent"), computed);
  EXPECT_EQ(cHttp::state().userAgent, computed);
  EXPECT_FALSE(cHttp::state().forceUserAgent.has_value());
  auto info = messages("INFO");
  // Each request logs its URL and then its agent, so entries 0 and 1 belong to the first and 3 is
  // the agent of the second.
  EXPECT_EQ(info[0], "cHttp: URL:" + server.url("/ad"));
  EXPECT_EQ(info[1], "cHttp: forced useragent=advert-agent/1");
  EXPECT_EQ(info[3], "cHttp: useragent=" + computed);
  auto http = trace.of("http");
  ASSERT_EQ(http.size(), 2u);
  EXPECT_EQ(http[0].get("url").asText(), server.url("/ad"));
  EXPECT_EQ(http[0].get("status").asNumber(), 200);
}

TEST_F(HttpTest, TheDeclaredLengthDecidesWhetherThereIsData) {
  startApp(false);
  struct Case {
    std::string url;
    std::optional<std::string> body;
  };
  // Any body counts as data, even a 404 page. A declared length of zero, a refused connection and
  // a file: address all end the same way: no body and one "no data returned".
  const Case cases[] = {
      {server.url("/ad"), "<ad/>"},
      {server.url("/missing"), "gone"},  // the status is not examined
      {server.url("/empty"), std::nullopt},
      {server.url("/chunked"), "in pieces"},  // no declared length: judged by the body
      {"http://" + kiln::testing::closedPortHost() + "/", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
  };
  for (const auto& c : cases) {
    trace.lines.clear();
    EXPECT_EQ(fetched(c.url), c.body) << c.url;
    auto errors = messages("ERROR");
    EXPECT_EQ(errors,
              c.body ? std::vector<std::string>{} : std::vector<std::string>{"no data returned"})
        << c.url;
  }
}

TEST_F(HttpTest, AnEmptyUrlIsAProgrammingError) {
  startApp(false);
  // A missing address throws at the call, unlike a failed request, which reports through the
  // callback.
  EXPECT_EQ(thrown([] { cHttp::get("", {}); }), "cHttp:get -- No Url");
  EXPECT_TRUE(server.seen().empty());
}

TEST_F(HttpTest, AStalledServerIsGivenUpOnWithinTheConfiguredTimeOut) {
  startApp(false, {{cHttp::timeoutKey, "200"}, {cHttp::connectTimeoutKey, "150"}});
  // The overrides are text, and load() is what turns them into the engine's limits. Without it the
  // request below would not be held to 200 ms.
  cHttp::load();
  EXPECT_EQ(engine->net().limits().totalTimeoutMs, 200);
  EXPECT_EQ(engine->net().limits().connectTimeoutMs, 150);
  EXPECT_EQ(fetched(server.url("/stall")), std::nullopt);
  EXPECT_EQ(messages("ERROR"), std::vector<std::string>{"no data returned"});
}

// A slow server holds nothing up: the GET returns at once, the loop runs work while the
// request is in flight, and the answer arrives later on the loop.
TEST_F(HttpTest, TheLoopRunsWhileARequestIsInFlight) {
  startApp(false);
  cHttp::load();
  std::optional<std::string> body;
  int answers = 0;
  cHttp::get(server.url("/slow"), [&](const std::optional<std::string>& b) {
    body = b;
    ++answers;
  });
  // Still zero although the server may already have the request: the callback must not run inside
  // get().
  EXPECT_EQ(answers, 0);
  engine->loop().runFor(0);
  {
    std::lock_guard lock(probeMutex);
    // Had the loop been blocked by the request, the handler would have given up after its second
    // and the flag would still be false.
    EXPECT_TRUE(loopRanInFlight);
  }
  EXPECT_EQ(answers, 1);
  EXPECT_EQ(body, "slow");
}

TEST_F(HttpTest, TimeOutsDefaultToTwoAndFourSeconds) {
  // "soon" is not a number, so the total falls back to 4000 with a warning. The connect time-out
  // is not set at all and takes its default of 2000.
  startApp(false, {{cHttp::timeoutKey, "soon"}});
  cHttp::load();
  EXPECT_EQ(engine->net().limits().connectTimeoutMs, 2000);
  EXPECT_EQ(engine->net().limits().totalTimeoutMs, 4000);
  EXPECT_EQ(messages("WARN").back(), "cHttp: Http_TIMEOUT_MS is not a number of ms; using 4000");
}

TEST_F(HttpTest, UserAgentsByPlatform) {
  startApp(false);
  const std::string tail =
      ") AppleWebKit/533.17.9 (KHTML, like Gecko) Version/5.0.2 Mobile/8J2 Safari/6533.18.5";
  struct Case {
    const char* platform;
    bool simulator;
    bool testMode;
    std::string agent;
  };
  // The desktop table applies to a simulator outside test mode; test mode gives even a simulator
  // the device form. Version "9" and model "M" show where each lands: "CPU M 9" for iPhone OS, "M
  // Build/9" for the others.
  const Case cases[] = {
      {"Win", true, false, cHttp::userAgents.at("Win")},
      {"Mac OS X", true, false, cHttp::userAgents.at("Mac OS X")},
      {"iPhone OS", true, false, cHttp::userAgents.at("iPhone OS")},
      {"Linux", true, false, cHttp::userAgents.at("Linux")},
      {"Win", true, true, "Mozilla/5.0 (Linux; U; Android 2.2; M Build/9" + tail},
      {"iPhone OS", false, false, "Mozilla/5.0 (iPod; U; CPU M 9 like Mac OS X" + tail},
      {"Android", false, false, "Mozilla/5.0 (Linux; U; Android 2.2; M Build/9" + tail},
      {"Linux", false, false, "Mozilla/5.0 (Linux; U; Android 2.2; M Build/9" + tail},
  };
  for (const auto& c : cases) {
    cHttp::state().testMode = c.testMode;
    EXPECT_EQ(cHttp::prv_buildUserAgent(c.platform, "9", "M", c.simulator), c.agent) << c.platform;
  }
  // The state is shared, and in test mode a simulator gets the device form, as in the "Win" row
  // above, so the unknown platform below might not be looked up.
  cHttp::state().testMode = false;
  EXPECT_EQ(thrown([] { cHttp::prv_buildUserAgent("Plan 9", "4", "M", true); }),
            "unknown environment for simulator: Plan 9");
}

TEST_F(HttpTest, TheSimulatorOnThisPlatformSendsItsDesktopAgent) {
  startApp(true);
  EXPECT_EQ(fetched(server.url("/ad")), "<ad/>");
  // at() throws for a missing key, so the platform running this test needs an entry in userAgents.
  EXPECT_EQ(seenHeader(0, "User-Agent"), cHttp::userAgents.at(engine->device().platformName()));
}

TEST_F(HttpTest, CheckConnectivityCountsAnyReply) {
  startApp(false);
  cHttp::state().reachableDomain = server.host();  // "/" answers 503: still a reply
  EXPECT_TRUE(connectivity());
  EXPECT_TRUE(cHttp::state().isNetReachable);
  // Starts from a state that was reachable, so the flag has to be brought down again by the failed
  // attempt.
  cHttp::state().reachableDomain = kiln::testing::closedPortHost();
  EXPECT_FALSE(connectivity());
  // More than a bare host name, so it counts as unreachable without being tried.
  cHttp::state().reachableDomain = "example.com/@evil";
  EXPECT_FALSE(connectivity());
  EXPECT_EQ(trace.of("http").size(), 2u);  // the last one was never sent
  auto info = messages("INFO");
  EXPECT_EQ(info.back(), "cHttp: checkConnectivity Net is reachable: {boolean}false");
}

TEST_F(HttpTest, ReachabilityReportsFollowTheEnginesMonitor) {
  startApp(false);
  cHttp::load();  // returns at once: the probe runs on its own thread
  EXPECT_EQ(cHttp::state().reachableDomain, server.host());
  EXPECT_FALSE(cHttp::state().isNetReachable);
  // Delivers the first probe's result; until then the flag keeps its initial false.
  engine->loop().runFor(0);
  EXPECT_TRUE(cHttp::state().isNetReachable);
  // Stops the test before size() - 2, which is unsigned and would wrap to a huge index on a
  // shorter list.
  ASSERT_GE(console.size(), 2u);
  EXPECT_EQ(console[console.size() - 2], "table[{isReachable:{boolean}true}{name:networkStatus}]");
  EXPECT_EQ(console.back(), "network is reachable true");
  server.stop();  // the next probe, 30 s on, finds nothing
  // Stopping the server changes nothing by itself: the flag stays true until the clock reaches the
  // next probe.
  engine->loop().runFor(30000);
  EXPECT_FALSE(cHttp::state().isNetReachable);
  EXPECT_EQ(console.back(), "network is reachable false");
}

}  // namespace
}  // namespace vexmap
