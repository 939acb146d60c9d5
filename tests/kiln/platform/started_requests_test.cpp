// The network over a transport that runs its requests by itself, as a browser's fetch does on
// the page's one thread: requests and downloads are started on the loop's thread and answered
// later, what the checks refuse never reaches the transport, the network going cancels what is
// still in flight instead of waiting for it, and news of the machine going off line has
// reachability asked again at once. No socket is opened; time is virtual throughout.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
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

// Keeps every started request until the test answers it; a synchronous call is a fault.
class SelfRunningTransport : public HttpTransport {
 public:
  // What the network passed to startToFile. `path` is the file the bytes are to go to, which need
  // not be the target the caller named.
  struct Download {
    std::string url, path;
    HttpLimits limits;
    FetchCallback done;
  };
  // Answering or cancelling removes an entry, so these two maps hold just what is still in flight.
  std::map<HttpCallId, HttpCallback> requests;
  std::map<HttpCallId, Download> downloads;
  std::vector<HttpRequest> sent;
  // Records every call to `cancel`, even for an id no longer in flight, so a needless cancel shows
  // up in the tests.
  std::vector<HttpCallId> cancelled;
  std::function<void()> changed;
  bool up = true;
  // Requests and downloads share one count that starts at 1: a request followed by a download get
  // the ids 1 and 2.
  HttpCallId last = 0;

  bool runsRequestsItself() const override { return true; }
  // ADD_FAILURE marks the test as failed but does not stop it, so an empty response is still
  // returned.
  HttpResponse perform(const HttpRequest& request, const HttpLimits&) override {
    ADD_FAILURE() << "a synchronous request: " << request.url;
    return {};
  }
  FetchResult performToFile(const std::string& url, const std::string&,
                            const HttpLimits&) override {
    ADD_FAILURE() << "a synchronous download: " << url;
    return {};
  }
  bool connects(const std::string&, long) override { return up; }
  HttpCallId start(const HttpRequest& request, const HttpLimits&, HttpCallback done) override {
    sent.push_back(request);
    requests[++last] = std::move(done);
    return last;
  }
  HttpCallId startToFile(const std::string& url, const std::string& path, const HttpLimits& limits,
                         FetchCallback done) override {
    downloads[++last] = {url, path, limits, std::move(done)};
    return last;
  }
  void cancel(HttpCallId call) override {
    cancelled.push_back(call);
    requests.erase(call);
    downloads.erase(call);
  }
  void setReachabilityChanged(std::function<void()> listener) override {
    changed = std::move(listener);
  }

  void answer(HttpCallId call, const HttpResponse& response) {
    // The callback is moved out and its entry erased before it is called, so a callback that
    // starts or cancels something finds the maps already up to date. An id that is not in flight
    // makes `at` throw.
    HttpCallback done = std::move(requests.at(call));
    requests.erase(call);
    done(response);
  }
  // Writes `body` where the download goes and answers it.
  void deliverFile(HttpCallId call, const std::string& body) {
    Download d = std::move(downloads.at(call));
    downloads.erase(call);
    // The stream is a temporary, closed at the end of this statement. The file is therefore
    // complete on disk before `done` lets the network look at it.
    std::ofstream(d.path, std::ios::binary) << body;
    d.done({.ok = true, .status = 200, .bytes = body.size(), .error = ""});
  }
};

// Runs each task at once; the probes of reachability still go through it.
class InlineRunner : public TaskRunner {
 public:
  // The task ends before `run` returns, so no test here has to wait for another thread.
  void run(std::function<void()> task) override { task(); }
};

class StartedRequestsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    trace.attach(traceOut);
    setLogSink([this](LogLevel, const std::string& m) { logged.push_back(m); });
    fs::create_directories(folder);
  }
  void TearDown() override {
    setLogSink({});
    fs::remove_all(folder);
  }
  std::size_t filesInFolder() {
    std::size_t n = 0;
    for (auto it = fs::directory_iterator(folder); it != fs::directory_iterator(); ++it) ++n;
    return n;
  }

  // The order of these members matters. The loop and the trace are built on the clock, and `net`
  // holds plain pointers to the transport and the runner, so it comes last and is destroyed first.
  VirtualClock clock;
  RunLoop loop{clock};
  Trace traceOut{clock};
  TraceRecorder trace;
  std::vector<std::string> logged;
  SelfRunningTransport transport;
  InlineRunner runner;
  fs::path folder = fs::temp_directory_path() / ("kiln-started-" + std::to_string(getpid()));
  std::unique_ptr<Network> net =
      std::make_unique<Network>(loop, traceOut, Platform{.http = &transport, .tasks = &runner});
};

TEST_F(StartedRequestsTest, AStartedRequestIsAnsweredOnTheLoopInALaterTurnAndTraced) {
  std::vector<HttpResponse> delivered;
  net->requestAsync({.url = "http://127.0.0.1:9/a"},
                    [&](const HttpResponse& r) { delivered.push_back(r); });
  net->requestAsync({.url = "http://127.0.0.1:9/b"},
                    [&](const HttpResponse& r) { delivered.push_back(r); });
  ASSERT_EQ(transport.requests.size(), 2u);  // both started, neither waited for
  // Answered in reverse order, 2 before 1, to show that delivery follows the answers and not the
  // order of the requests. The answer only posts to the loop; the callbacks wait for the loop to
  // run.
  transport.answer(2, {.replied = true, .status = 404, .body = "gone"});
  transport.answer(1, {.error = "the browser could not reach it"});
  EXPECT_TRUE(delivered.empty()) << "delivered inside the transport's answer";
  loop.runFor(0);
  ASSERT_EQ(delivered.size(), 2u);
  EXPECT_EQ(delivered[0].status, 404);  // in the order answered
  EXPECT_FALSE(delivered[1].replied);
  ASSERT_EQ(trace.of("http").size(), 2u);
  EXPECT_EQ(trace.of("http")[0].get("url").asText(), "http://127.0.0.1:9/b");
  // A 404 is still a reply, so only the request that got none is logged, though both are traced.
  EXPECT_EQ(logged,
            (std::vector<std::string>{
                "http: no reply from http://127.0.0.1:9/a: the browser could not reach it"}));
}

// Covers three separate checks: the scheme, the host (the loop is on a virtual clock, so only
// loopback passes) and the method. The PUT goes to an allowed host, so it can fail only for its
// method.
TEST_F(StartedRequestsTest, WhatTheChecksRefuseIsAnsweredLaterAndNeverReachesTheTransport) {
  struct Case {
    HttpRequest request;
    const char* reason;
  } cases[] = {
      {{.url = "file:///etc/passwd"}, "not an http or https address"},
      {{.url = "javascript:alert(1)"}, "not an http or https address"},
      {{.url = "http://www.example.com/"}, "only loopback hosts are reached"},
      {{.url = "http://127.0.0.1/", .method = "PUT"}, "not an HTTP method this client sends"},
  };
  for (const auto& c : cases) {
    std::vector<HttpResponse> delivered;
    net->requestAsync(c.request, [&](const HttpResponse& r) { delivered.push_back(r); });
    EXPECT_TRUE(delivered.empty()) << c.request.url;
    // `delivered` belongs to this round of the loop and is held by reference, so the answer has to
    // arrive before the round ends.
    loop.runFor(0);
    ASSERT_EQ(delivered.size(), 1u) << c.request.url;
    EXPECT_NE(delivered[0].error.find(c.reason), std::string::npos) << delivered[0].error;
  }
  EXPECT_TRUE(transport.sent.empty());
  // Nothing was started, so there is no id the network could have a reason to cancel.
  EXPECT_TRUE(transport.cancelled.empty());
}

TEST_F(StartedRequestsTest, ADownloadIsCheckedBeforeItReplacesTheFileAndLeavesNoPartialFile) {
  fs::path target = folder / "picture.png";
  std::ofstream(target) << "the old picture";
  // Serves only as a source of acceptable bytes, but it stays in the folder and is one of the two
  // files counted at the end.
  testing::writePngHeader(folder / "good.png", 2, 3);
  std::ifstream in(folder / "good.png", std::ios::binary);
  std::string png(std::istreambuf_iterator<char>(in), {});
  std::vector<DownloadResult> results;
  // The first round delivers an HTML page with status 200, which must be refused for its content;
  // the second delivers the PNG and must succeed on the same target.
  for (const std::string& body : {std::string("<html>an error page</html>"), png}) {
    net->downloadImage("http://127.0.0.1/p.png", target.string(),
                       [&](const DownloadResult& r) { results.push_back(r); });
    ASSERT_EQ(transport.downloads.size(), 1u);
    // The size limit is handed to the transport with the request, so that it can be applied while
    // the bytes arrive.
    EXPECT_EQ(transport.downloads.begin()->second.limits.maxBodyBytes,
              ImageDownloader::kMaxImageBytes);
    transport.deliverFile(transport.downloads.begin()->first, body);
    loop.runFor(0);
  }
  ASSERT_EQ(results.size(), 2u);
  EXPECT_NE(results[0].error.find("not an image"), std::string::npos) << results[0].error;
  EXPECT_TRUE(results[1].ok) << results[1].error;
  // The picture now has the size of the PNG, so the second download took the old file's place.
  EXPECT_EQ(fs::file_size(target), png.size());
  EXPECT_EQ(filesInFolder(), 2u);  // good.png and the picture
}

TEST_F(StartedRequestsTest, TheNetworkGoingCancelsWhatIsInFlightAndDeliversNothing) {
  fs::path target = folder / "picture.png";
  int delivered = 0;
  net->requestAsync({.url = "http://127.0.0.1/slow"}, [&](const HttpResponse&) { ++delivered; });
  net->downloadImage("http://127.0.0.1/p.png", target.string(),
                     [&](const DownloadResult&) { ++delivered; });
  EXPECT_EQ(filesInFolder(), 1u);  // the download's partial file
  net.reset();                     // would wait for ever if it waited for them
  // Sorted because the order in which the two are cancelled is not part of what is checked.
  std::sort(transport.cancelled.begin(), transport.cancelled.end());
  EXPECT_EQ(transport.cancelled, (std::vector<HttpCallId>{1, 2}));
  EXPECT_TRUE(transport.requests.empty() && transport.downloads.empty());
  // The loop outlives the network, so anything still posted for it would run here and be counted.
  loop.runFor(1000);
  EXPECT_EQ(delivered, 0);
  // The target never existed, so an empty folder means that the cancelled download's partial file
  // was removed.
  EXPECT_EQ(filesInFolder(), 0u);
  EXPECT_FALSE(transport.changed) << "the network's listener outlived it";
}

TEST_F(StartedRequestsTest, AnAnswerAlreadyPostedWhenTheNetworkGoesIsDropped) {
  int delivered = 0;
  net->requestAsync({.url = "http://127.0.0.1/x"}, [&](const HttpResponse&) { ++delivered; });
  // The transport's part is over at this point and the delivery waits on the loop. It must find
  // out by itself that the network has gone, as there is no call left to cancel.
  transport.answer(1, {.replied = true, .status = 200});
  net.reset();
  loop.runFor(0);
  EXPECT_EQ(delivered, 0);
  EXPECT_TRUE(transport.cancelled.empty());  // it had ended: nothing to cancel
}

TEST_F(StartedRequestsTest, NewsOfTheMachineGoingOfflineHasReachabilityAskedAgainAtOnce) {
  std::vector<std::pair<bool, double>> reports;
  net->watch({.host = "127.0.0.1:8080", .intervalMs = 30000},
             [&](bool r) { reports.emplace_back(r, loop.now()); });
  // Stops at 100 ms, far short of the next regular probe at 30000, so the later reports can only
  // come from the transport's news.
  loop.runFor(100);
  // Fatal, because calling an empty std::function would throw.
  ASSERT_TRUE(transport.changed);
  transport.up = false;
  transport.changed();
  loop.runFor(0);
  transport.up = true;
  transport.changed();
  loop.runFor(0);
  // The two later reports both carry the time 100: each piece of news is probed and reported
  // without any virtual time passing.
  EXPECT_EQ(reports, (std::vector<std::pair<bool, double>>{{true, 0}, {false, 100}, {true, 100}}));
}

}  // namespace
}  // namespace kiln
