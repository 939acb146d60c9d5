// The network over a fake transport: replies, failures and time-outs reach the loop, the log
// and the trace as they would from a socket, and what the checks refuse never reaches the
// transport. No socket is opened; time is virtual throughout.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kiln/core/clock.h"
#include "kiln/core/log.h"
#include "kiln/core/run_loop.h"
#include "kiln/core/trace.h"
#include "kiln/net/network.h"
#include "kiln/platform/http_transport.h"
#include "kiln/platform/task_runner.h"
#include "support/png_header.h"

namespace kiln {
namespace {

namespace fs = std::filesystem;

// Answers every request with `reply`, writes `fileBody` for a download, and says whether a
// host connects as `up` does; remembers what it was asked.
class FakeTransport : public HttpTransport {
 public:
  HttpResponse reply;
  std::string fileBody;
  bool up = true;
  std::vector<HttpRequest> sent;
  std::vector<HttpLimits> limits;
  std::vector<std::string> probed;

  HttpResponse perform(const HttpRequest& request, const HttpLimits& l) override {
    sent.push_back(request);
    limits.push_back(l);
    return reply;
  }
  FetchResult performToFile(const std::string& url, const std::string& path,
                            const HttpLimits& l) override {
    sent.push_back({.url = url});
    limits.push_back(l);
    std::ofstream(path, std::ios::binary) << fileBody;
    return {.ok = true, .status = 200, .bytes = fileBody.size(), .error = ""};
  }
  bool connects(const std::string& host, long) override {
    probed.push_back(host);
    return up;
  }
};

// Runs each task at once on the caller's thread: the loop still sees its result only in a
// later turn.
class InlineRunner : public TaskRunner {
 public:
  void run(std::function<void()> task) override { task(); }
};

class TransportSeamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    trace.attach(traceOut);
    setLogSink([this](LogLevel, const std::string& m) { logged.push_back(m); });
    net.setLimits({.connectTimeoutMs = 150, .totalTimeoutMs = 300});
  }
  void TearDown() override { setLogSink({}); }

  // Sends `request` off the loop and runs the loop for `ms`; the response and when it came.
  std::pair<HttpResponse, double> sendAsync(const HttpRequest& request, double ms = 5000) {
    std::vector<std::pair<HttpResponse, double>> delivered;
    net.requestAsync(request,
                     [&](const HttpResponse& r) { delivered.emplace_back(r, loop.now()); });
    EXPECT_TRUE(delivered.empty()) << "delivered in the call that sent it";
    loop.runFor(ms);
    EXPECT_EQ(delivered.size(), 1u);
    return delivered.empty() ? std::pair<HttpResponse, double>{} : delivered[0];
  }
  double tracedStatus(std::size_t i) { return trace.of("http").at(i).get("status").asNumber(); }

  VirtualClock clock;
  RunLoop loop{clock};
  Trace traceOut{clock};
  TraceRecorder trace;
  std::vector<std::string> logged;
  FakeTransport transport;
  InlineRunner runner;
  Network net{loop, traceOut, Platform{.http = &transport, .tasks = &runner}};
};

TEST_F(TransportSeamTest, AReplyReachesTheLoopWithTheNetworksLimits) {
  transport.reply = {.replied = true, .status = 200, .headers = {{"x-kind", "test"}}, .body = "ok"};
  auto [response, at] = sendAsync({.url = "http://127.0.0.1:9/x", .headers = {{"A", "b"}}});
  EXPECT_EQ(response.body, "ok");
  EXPECT_EQ(response.header("X-Kind").value_or(""), "test");
  EXPECT_EQ(at, 0);
  ASSERT_EQ(transport.sent.size(), 1u);
  EXPECT_EQ(transport.sent[0].headers, (HttpHeaders{{"A", "b"}}));
  EXPECT_EQ(transport.limits[0].connectTimeoutMs, 150);
  EXPECT_EQ(transport.limits[0].totalTimeoutMs, 300);
  EXPECT_TRUE(transport.limits[0].loopbackOnly);  // the virtual clock's network
  EXPECT_EQ(tracedStatus(0), 200);
  EXPECT_TRUE(logged.empty());
}

TEST_F(TransportSeamTest, AFailureOrATimeOutIsDeliveredLoggedAndTracedWithoutStatus) {
  struct Case {
    const char* error;
    bool timedOut;
  } cases[] = {{"Connection refused", false}, {"Operation timed out after 300 ms", true}};
  for (const auto& c : cases) {
    logged.clear();
    trace.lines.clear();
    transport.reply = {.error = c.error, .timedOut = c.timedOut};
    double before = loop.now();
    auto [response, at] = sendAsync({.url = "http://localhost/slow"});
    EXPECT_FALSE(response.replied) << c.error;
    EXPECT_EQ(response.timedOut, c.timedOut) << c.error;
    // Nothing waited on the loop: the failure came at the moment it was sent.
    EXPECT_EQ(at, before) << c.error;
    ASSERT_EQ(logged.size(), 1u) << c.error;
    EXPECT_EQ(logged[0], std::string("http: no reply from http://localhost/slow: ") + c.error);
    EXPECT_EQ(tracedStatus(0), 0) << c.error;
  }
}

TEST_F(TransportSeamTest, WhatTheChecksRefuseNeverReachesTheTransport) {
  struct Case {
    HttpRequest request;
    const char* reason;
  } cases[] = {
      {{.url = "file:///etc/passwd"}, "not an http or https address"},
      {{.url = "http://www.example.com/"}, "only loopback hosts are reached"},
      {{.url = "http://127.0.0.1@www.example.com/"}, "only loopback hosts are reached"},
      {{.url = "http://127.0.0.1/", .method = "PUT"}, "not an HTTP method this client sends"},
  };
  for (const auto& c : cases) {
    HttpResponse sync = net.request(c.request);
    auto [async, at] = sendAsync(c.request);
    for (const HttpResponse& r : {sync, async}) {
      EXPECT_FALSE(r.replied) << c.request.url;
      EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
    }
  }
  EXPECT_TRUE(transport.sent.empty());
}

TEST_F(TransportSeamTest, ADownloadIsCheckedBeforeItReplacesTheFile) {
  fs::path folder = fs::temp_directory_path() / ("kiln-seam-" + std::to_string(getpid()));
  fs::create_directories(folder);
  fs::path target = folder / "picture.png";
  std::vector<DownloadResult> results;
  auto download = [&] {
    net.downloadImage("http://127.0.0.1/p.png", target.string(),
                      [&](const DownloadResult& r) { results.push_back(r); });
    loop.runFor(0);
  };
  transport.fileBody = "<html>an error page</html>";
  download();
  testing::writePngHeader(folder / "good.png", 2, 3);
  std::ifstream in(folder / "good.png", std::ios::binary);
  transport.fileBody.assign(std::istreambuf_iterator<char>(in), {});
  download();
  ASSERT_EQ(results.size(), 2u);
  EXPECT_FALSE(results[0].ok);
  EXPECT_NE(results[0].error.find("not an image"), std::string::npos) << results[0].error;
  EXPECT_TRUE(results[1].ok) << results[1].error;
  EXPECT_EQ(fs::file_size(target), transport.fileBody.size());
  EXPECT_EQ(transport.limits.at(1).maxBodyBytes, ImageDownloader::kMaxImageBytes);
  std::size_t files = 0;
  for (auto it = fs::directory_iterator(folder); it != fs::directory_iterator(); ++it) ++files;
  EXPECT_EQ(files, 2u);  // good.png and the picture: no partial file left
  fs::remove_all(folder);
}

TEST_F(TransportSeamTest, ReachabilityAsksTheTransport) {
  std::vector<bool> reports;
  net.watch({.host = "127.0.0.1:8080", .intervalMs = 1000}, [&](bool r) { reports.push_back(r); });
  loop.runFor(0);
  transport.up = false;
  loop.runFor(1000);
  EXPECT_EQ(transport.probed, (std::vector<std::string>{"127.0.0.1:8080", "127.0.0.1:8080"}));
  EXPECT_EQ(reports, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace kiln
