// On the virtual clock the network reaches only this machine: a request, download or probe of
// any other host fails at once with a line saying why, before any lookup, and a redirect from a
// test's own server to the outside fails the same way. The real clock reaches every host.
#include "kiln/net/loopback.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kiln/backend/headless/headless_backend.h"
#include "kiln/core/clock.h"
#include "kiln/core/log.h"
#include "kiln/core/run_loop.h"
#include "kiln/core/trace.h"
#include "kiln/engine.h"
#include "kiln/net/network.h"
#include "kiln/platform/desktop/curl_transport.h"
#include "kiln/platform/desktop/desktop_platform.h"
#include "support/local_server.h"

namespace kiln {
namespace {

namespace fs = std::filesystem;

TEST(LoopbackHostTest, OnlyLocalhostTheLoopbackRangeAndIpv6LoopbackCount) {
  struct Case {
    const char* host;
    bool loopback;
  } cases[] = {
      {"localhost", true},
      {"LocalHost", true},
      {"127.0.0.1", true},
      {"127.255.255.254", true},
      {"127.0.0.255", true},
      {"::1", true},
      {"[::1]", true},
      {"128.0.0.1", false},
      {"126.0.0.1", false},
      {"127.0.0.256", false},
      {"127.0.0", false},
      {"127.0.0.1.5", false},
      {"127.0.0.1.nip.io", false},
      {"0127.0.0.1", false},
      {"127.0.0.", false},
      {"localhost.example.com", false},
      {"www.example.com", false},
      {"", false},
      {"[::2]", false},
      {"::", false},
      {"10.0.0.1", false},
  };
  // EXPECT goes on after a failure, so the host is streamed to tell which row failed.
  for (const auto& c : cases) EXPECT_EQ(isLoopbackHost(c.host), c.loopback) << c.host;
}

TEST(LoopbackHostTest, TheHostOfAnAddressIsReadAsTheTransportReadsIt) {
  struct Case {
    const char* url;
    const char* host;
  } cases[] = {
      {"http://127.0.0.1:8080/a?b#c", "127.0.0.1"},
      {"https://user:pw@www.example.com/", "www.example.com"},
      {"http://127.0.0.1@www.example.com/", "www.example.com"},
      {"http://[::1]:9/", "[::1]"},
      {"HTTP://LOCALHOST/", "LOCALHOST"},
      {"http://localhost?x@www.example.com/", "localhost"},
      {"http://localhost#@www.example.com/", "localhost"},
      {"not an address", ""},
      {"://localhost/", ""},
      {"http://[::1/", ""},
      {"http://local host/", ""},
      {"http://127.0.0.1\\@www.example.com/", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(hostOfUrl(c.url), c.host) << c.url;
}

class VirtualNetworkTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so no test runs on an engine that did not
  // start. The routes are added before the server starts.
  void SetUp() override {
    engine = std::make_unique<Engine>(std::make_unique<HeadlessBackend>(), EngineConfig{});
    std::string error;
    ASSERT_TRUE(engine->start(&error)) << error;
    setLogSink([this](LogLevel, const std::string& m) { logged.push_back(m); });
    traced.attach(engine->trace());
    // These limits bound the harm if a refusal ever stopped working: a request that did go out
    // would end within 800 ms instead of holding up the run.
    engine->net().setLimits({.connectTimeoutMs = 500, .totalTimeoutMs = 800});
    server.server().Get("/hello", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("hello", "text/plain");
    });
    // An absolute address on another host, where /home below redirects by path alone and so stays
    // on this server.
    server.server().Get("/away", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("http://outside.example/x");
    });
    server.server().Get("/home", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("/hello");
    });
    server.start();
  }
  // The sink writes into `logged` through the fixture. Members are destroyed in reverse order, so
  // `logged` goes before the engine; without this reset a line logged during the engine's
  // destruction would reach a dead vector.
  void TearDown() override { setLogSink({}); }

  // Compares whole lines, not parts of them, so the tests pin the full wording of each log line.
  bool loggedLine(const std::string& text) const {
    for (const auto& line : logged)
      if (line == text) return true;
    return false;
  }

  std::unique_ptr<Engine> engine;
  testing::LocalServer server;
  std::vector<std::string> logged;
  TraceRecorder traced;
};

TEST_F(VirtualNetworkTest, ARequestToAnotherHostFailsAtOnceSayingWhy) {
  const std::string outside = "http://www.example.com/page";
  const std::string reason =
      "on the virtual clock only loopback hosts are reached, not "
      "\"www.example.com\"";
  EXPECT_TRUE(engine->net().loopbackOnly());

  // The synchronous call has its answer on return; the loop has not run yet.
  HttpResponse sync = engine->net().get(outside);
  EXPECT_FALSE(sync.replied);
  EXPECT_EQ(sync.error, reason);

  HttpResponse async;
  bool delivered = false;
  engine->net().requestAsync({.url = outside}, [&](const HttpResponse& r) {
    async = r;
    delivered = true;
  });
  DownloadResult download;
  // The process id keeps test processes running side by side from sharing a path.
  fs::path target = fs::temp_directory_path() / ("kiln-loopback-" + std::to_string(getpid()));
  engine->net().downloadImage("https://ads.example/a.png", target.string(),
                              [&](const DownloadResult& r) { download = r; });
  // Runs what is due without moving virtual time on. The callbacks above hold references to
  // locals, so they must have run before the test returns.
  engine->loop().runFor(0);
  ASSERT_TRUE(delivered);
  EXPECT_EQ(async.error, reason);
  EXPECT_FALSE(download.ok);
  EXPECT_EQ(download.error,
            "on the virtual clock only loopback hosts are reached, not \"ads.example\"");
  EXPECT_FALSE(fs::exists(target));

  EXPECT_TRUE(loggedLine("http: no reply from " + outside + ": " + reason));
  EXPECT_TRUE(
      loggedLine("http: image download from https://ads.example/a.png failed: "
                 "on the virtual clock only loopback hosts are reached, not "
                 "\"ads.example\""));
  // Still traced as requests without a reply.
  auto http = traced.of("http");
  // One line each for the synchronous get, the asynchronous request and the image download. A
  // status of 0 marks a request that got no reply.
  ASSERT_EQ(http.size(), 3u);
  for (const auto& line : http) EXPECT_EQ(line.get("status").asNumber(), 0);
}

TEST_F(VirtualNetworkTest, TheTestsOwnServerAnswersButItsRedirectToTheOutsideFails) {
  HttpResponse hello = engine->net().get(server.url("/hello"));
  EXPECT_EQ(hello.status, 200);
  EXPECT_EQ(hello.body, "hello");
  // The server is named as localhost here. The body is that of /hello, so a redirect that stays on
  // this machine is followed to its end.
  HttpResponse home =
      engine->net().get("http://localhost:" + std::to_string(server.port()) + "/home");
  EXPECT_EQ(home.body, "hello");

  // The first hop is allowed and the server does answer it with a redirect, yet the result counts
  // as no reply: the error of the refused second hop replaces the redirect response.
  HttpResponse away = engine->net().get(server.url("/away"));
  EXPECT_FALSE(away.replied);
  EXPECT_EQ(away.error,
            "on the virtual clock only loopback hosts are reached, not \"outside.example\"");
}

TEST_F(VirtualNetworkTest, TheProbeOfAnotherHostAnswersUnreachableAtOnceAndSaysWhy) {
  std::vector<bool> reports;
  engine->net().watch({.host = "www.example.com:80"}, [&](bool r) { reports.push_back(r); });
  engine->loop().runFor(0);
  EXPECT_EQ(reports, std::vector<bool>{false});
  EXPECT_TRUE(
      loggedLine("reachability: on the virtual clock only loopback hosts are reached, "
                 "not \"www.example.com\": it counts as unreachable"));
  // The test's own server is probed as ever.
  reports.clear();
  // The first watch is still active and reports into the same vector. As no virtual time passes,
  // its next probe does not fall due, and the one entry found belongs to this watch.
  engine->net().watch({.host = server.host()}, [&](bool r) { reports.push_back(r); });
  engine->loop().runFor(0);
  EXPECT_EQ(reports, std::vector<bool>{true});
}

// The second line of defence: where the address reads differently to the transport's own
// parser, it still looks up no host but this machine's.
TEST(LoopbackTransportTest, TheDesktopTransportAloneRefusesAnotherHostBeforeItsLookup) {
  // No Network stands in front of this transport, so the refusal has to come from its own check,
  // switched on by `loopbackOnly` in the limits of each call.
  CurlTransport curl;
  const HttpLimits limits{.connectTimeoutMs = 500, .totalTimeoutMs = 800, .loopbackOnly = true};
  const std::string reason =
      "on the virtual clock only loopback hosts are reached, not \"www.example.com\"";
  HttpResponse r = curl.perform({.url = "http://www.example.com/"}, limits);
  EXPECT_FALSE(r.replied);
  EXPECT_EQ(r.error, reason);
  fs::path target = fs::temp_directory_path() / ("kiln-transport-" + std::to_string(getpid()));
  FetchResult f = curl.performToFile("http://www.example.com/a.png", target.string(), limits);
  // Removed before the checks, so a file the transport may have created is not left behind;
  // removing a missing file is no error.
  fs::remove(target);
  EXPECT_FALSE(f.ok);
  EXPECT_EQ(f.error, reason);
}

TEST(RealNetworkTest, TheRealClockReachesEveryHost) {
  RealClock clock;
  RunLoop loop(clock);
  Trace trace(clock);
  DesktopPlatform platform;
  // Nothing here says whether other hosts are allowed. The network settles that itself, and the
  // real clock behind the loop and the trace is what sets this case apart from the fixture's. No
  // request is sent, so the test needs no outside connection.
  Network net(loop, trace, platform.services());
  EXPECT_FALSE(net.loopbackOnly());
  EXPECT_FALSE(net.limits().loopbackOnly);
}

}  // namespace
}  // namespace kiln
