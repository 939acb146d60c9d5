/*
 * Checks HTTP requests at two levels against a local server. Most tests call httpRequest directly
 * with the curl transport and look at the response: whether there was a reply, its status,
 * headers, body and error. The others go through an engine's net(), where requests are also traced
 * and failures logged, and where asynchronous results arrive only when the loop runs. Throughout,
 * a 404 is a reply like any other, while a refused address, an oversized body or a time-out is no
 * reply, with status 0 where that is checked.
 */
#include "kiln/net/http.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kiln/backend/headless/headless_backend.h"
#include "kiln/core/log.h"
#include "kiln/core/trace.h"
#include "kiln/engine.h"
#include "kiln/platform/desktop/curl_transport.h"
#include "support/local_server.h"

namespace kiln {
namespace {

using testing::BlackHolePort;
using testing::LocalServer;

// The desktop's transport, under the checks every request goes through.
CurlTransport curl;

class HttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& s = server.server();
    // Of the fixture's routes only this one records its requests, so seen() counts the calls of
    // /hello alone.
    s.Get("/hello", [this](const httplib::Request& req, httplib::Response& res) {
      server.record(req);
      res.set_header("X-Reply", "yes");
      res.set_content("hello", "text/plain");
    });
    s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("no such page", "text/html");
    });
    s.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("file:///etc/passwd");
    });
    s.Get("/to-hello",
          [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
    // The handler is held in stall() until the test calls release(), so no reply can arrive ahead
    // of the time-out.
    s.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
      server.stall();
      res.set_content("late", "text/plain");
    });
    // Echoes the method, the content type and the body.
    auto echo = [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.method + " " + req.get_header_value("Content-Type") + " " + req.body,
                      "text/plain");
    };
    s.Post("/echo", echo);
    s.Delete("/echo", echo);
    server.start();
  }

  LocalServer server;
};

TEST_F(HttpTest, SendsTheRequestHeadersAndReadsTheReply) {
  HttpResponse r =
      httpRequest(curl, {.url = server.url("/hello"),
                         .headers = {{"Accept", "text/html"}, {"User-Agent", "kiln-test/1"}}});
  ASSERT_TRUE(r.replied) << r.error;
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "hello");
  // header() finds a name in whatever case it is asked for, and gives nullopt, not an empty
  // string, for one that did not come.
  EXPECT_EQ(r.header("x-reply"), "yes");
  EXPECT_EQ(r.header("X-REPLY"), "yes");
  EXPECT_EQ(r.header("content-length"), "5");
  EXPECT_EQ(r.header("x-absent"), std::nullopt);
  auto seen = server.seen();
  // Exactly one: the request was not sent twice. The assertion also guards the use of seen[0]
  // below.
  ASSERT_EQ(seen.size(), 1u);
  // A missing header becomes a visible text, so the check fails with a readable difference and
  // end() is not dereferenced.
  auto value = [&](const char* name) {
    auto it = seen[0].find(name);
    return it == seen[0].end() ? std::string("(absent)") : it->second;
  };
  EXPECT_EQ(value("Accept"), "text/html");
  EXPECT_EQ(value("User-Agent"), "kiln-test/1");
  EXPECT_EQ(value("Host"), server.host());
}

TEST_F(HttpTest, NotFoundIsAReplyWithItsBody) {
  HttpResponse r = httpRequest(curl, {.url = server.url("/missing")});
  EXPECT_TRUE(r.replied);
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(r.body, "no such page");
}

TEST_F(HttpTest, OnlyWebAddressesAreFetchedOrFollowed) {
  struct Case {
    std::string url;
    bool replied;
    std::string body;
  };
  // The address has to be checked at each hop and not only at the start: /to-file begins as a
  // plain http address and turns into a file: one on the way.
  const Case cases[] = {
      {server.url("/to-hello"), true, "hello"},  // an http redirect is followed
      {server.url("/to-file"), false, ""},       // a redirect to file: is not
      {"file:///etc/passwd", false, ""},        {"ftp://127.0.0.1/", false, ""}, {"", false, ""},
  };
  for (const auto& c : cases) {
    HttpResponse r = httpRequest(curl, {.url = c.url});
    EXPECT_EQ(r.replied, c.replied) << c.url << ": " << r.error;
    EXPECT_EQ(r.body, c.body) << c.url;
    // Without a reply nothing of the redirect is left to mistake for one: its 302 status is not
    // passed on, and the error says what happened.
    if (!c.replied) {
      EXPECT_EQ(r.status, 0) << c.url;
      EXPECT_FALSE(r.error.empty()) << c.url;
    }
  }
}

// A reply's headers and status are the final reply's: a redirect's (its location) and a
// "100 Continue" before a large body's reply are not kept with them.
TEST_F(HttpTest, TheHeadersAndStatusAreTheFinalReplysOnly) {
  // Compares names exactly, unlike header(). The x-reply check below proves that names are kept in
  // lower case; without it, a "Location" kept as sent would slip past the last check.
  auto has = [](const HttpResponse& r, const std::string& name) {
    for (const auto& [n, v] : r.headers)
      if (n == name) return true;
    return false;
  };
  HttpResponse redirected = httpRequest(curl, {.url = server.url("/to-hello")});
  ASSERT_TRUE(redirected.replied) << redirected.error;
  EXPECT_EQ(redirected.status, 200);
  EXPECT_TRUE(has(redirected, "x-reply"));
  EXPECT_FALSE(has(redirected, "location"));
  // libcurl asks to continue before sending a body past a kilobyte.
  HttpResponse posted = httpRequest(curl, {.url = server.url("/echo"),
                                           .headers = {{"Content-Type", "text/plain"}},
                                           .method = "POST",
                                           .body = std::string(4096, 'x')});
  ASSERT_TRUE(posted.replied) << posted.error;
  EXPECT_EQ(posted.status, 200);
  // The echo puts the method and content type, 16 characters with their spaces, before the body:
  // 16 + 4096 = 4112.
  EXPECT_EQ(posted.body.size(), std::string("POST text/plain ").size() + 4096);
  int contentTypes = 0;
  for (const auto& [n, v] : posted.headers) contentTypes += n == "content-type";
  EXPECT_EQ(contentTypes, 1);
}

TEST_F(HttpTest, AReplyLongerThanTheCapIsNoReply) {
  const std::size_t cap = HttpLimits{}.maxBodyBytes;
  // Pins the number the sizes below are built on: 1048576 bytes.
  ASSERT_EQ(cap, 1u << 20);
  server.server().Get(
      R"(/bytes/(\d+)/(fixed|chunked))", [](const httplib::Request& req, httplib::Response& res) {
        // Shared because the chunked provider below is called after this handler has returned,
        // when a local string would be gone.
        auto body = std::make_shared<std::string>(std::stoul(req.matches[1]), 'x');
        if (req.matches[2] == "fixed") {
          res.set_content(*body, "application/octet-stream");
          return;
        }
        res.set_chunked_content_provider(
            "application/octet-stream", [body](size_t offset, httplib::DataSink& sink) {
              // Pieces of 64 KiB: a body at the cap goes out in 16 of them, and one byte more
              // needs a 17th of a single byte. The last piece brings offset + n to the full size,
              // which ends the reply.
              std::size_t n = std::min<std::size_t>(64 * 1024, body->size() - offset);
              if (n > 0) sink.write(body->data() + offset, n);
              if (offset + n == body->size()) sink.done();
              return true;
            });
      });
  struct Case {
    std::size_t size;
    const char* framing;
    bool replied;
  };
  // A fixed reply announces its length in a header, so it can be refused early; a chunked one does
  // not, so its bytes have to be counted as they come. Both must draw the line at the same byte.
  const Case cases[] = {{cap, "fixed", true},
                        {cap + 1, "fixed", false},
                        {cap, "chunked", true},
                        {cap + 1, "chunked", false}};
  for (const auto& c : cases) {
    std::string what = std::to_string(c.size) + " " + c.framing;
    HttpResponse r = httpRequest(
        curl, {.url = server.url("/bytes/" + std::to_string(c.size) + "/" + c.framing)});
    EXPECT_EQ(r.replied, c.replied) << what << ": " << r.error;
    // A reply over the cap leaves no part of its body behind, not even the first megabyte.
    EXPECT_EQ(r.body.size(), c.replied ? c.size : 0u) << what;
    if (!c.replied) {
      EXPECT_NE(r.error.find("longer than"), std::string::npos) << r.error;
    }
  }
}

// The other time-out is ten minutes each time, past the test's own limit (its CMakeLists.txt):
// a request bounded by the wrong one is not just late, it fails the test.
TEST_F(HttpTest, AStalledServerIsGivenUpOnWithinTheTotalTimeOut) {
  // The server takes the connection at once and then stays silent, so the connect limit has no
  // part in ending this.
  HttpResponse r = httpRequest(curl, {.url = server.url("/stall")},
                               {.connectTimeoutMs = 600000, .totalTimeoutMs = 200});
  // Lets the waiting handler finish, so that the server is not left with a request in progress
  // when the fixture is torn down.
  server.release();
  EXPECT_FALSE(r.replied);
  EXPECT_TRUE(r.timedOut) << r.error;
  EXPECT_EQ(r.status, 0);
}

TEST_F(HttpTest, AConnectionThatNeverOpensIsGivenUpOnWithinTheConnectTimeOut) {
  BlackHolePort hole;
  // The limits swap roles: the connection never opens, so the short connect limit has to end the
  // attempt long before the total one.
  HttpResponse r = httpRequest(curl, {.url = "http://" + hole.host() + "/"},
                               {.connectTimeoutMs = 200, .totalTimeoutMs = 600000});
  EXPECT_FALSE(r.replied);
  EXPECT_TRUE(r.timedOut) << r.error;
}

// Requests made without limits, as in most tests here, run under these values.
TEST(HttpLimitsTest, DefaultsAreTwoAndFourSecondsAndOneMebibyte) {
  HttpLimits limits;
  EXPECT_EQ(limits.connectTimeoutMs, 2000);
  EXPECT_EQ(limits.totalTimeoutMs, 4000);
  EXPECT_EQ(limits.maxBodyBytes, 1u << 20);
}

TEST_F(HttpTest, TheEnginesRequestsAreTracedWithTheirStatus) {
  Engine engine(std::make_unique<HeadlessBackend>(), {});
  std::string error;
  ASSERT_TRUE(engine.start(&error)) << error;
  TraceRecorder trace;
  trace.attach(engine.trace());
  std::vector<std::string> logged;
  setLogSink([&](LogLevel, const std::string& m) { logged.push_back(m); });
  // get() has to finish before it returns: the sink is removed and the trace read straight after,
  // without running the loop.
  engine.net().get(server.url("/hello"));
  engine.net().get(server.url("/missing"));
  engine.net().get("http://" + testing::closedPortHost() + "/");
  // Removed before the first assertion that could leave the test, as the sink refers to the local
  // `logged`.
  setLogSink({});
  auto lines = trace.of("http");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].get("method").asText(), "GET");
  EXPECT_EQ(lines[0].get("url").asText(), server.url("/hello"));
  EXPECT_EQ(lines[0].get("status").asNumber(), 200);
  EXPECT_EQ(lines[1].get("status").asNumber(), 404);
  // A request that got no reply is traced too, with 0 for its status.
  EXPECT_EQ(lines[2].get("status").asNumber(), 0);
  ASSERT_EQ(logged.size(), 1u);  // only the request without a reply
  EXPECT_NE(logged[0].find("no reply from"), std::string::npos) << logged[0];
}

TEST_F(HttpTest, PostSendsItsBodyAndOnlyKnownMethodsAreSent) {
  // /echo answers with the method, the content type and the body, parted by spaces, so a DELETE
  // with neither of the last two comes back as "DELETE" and two spaces. Method names are taken
  // exactly as written: "post" is refused though "POST" is sent.
  struct Case {
    const char* method;
    std::string body;
    std::string expected;  // "" when nothing is sent
  } cases[] = {
      {"POST", "a=1&b=%20", "POST application/x-www-form-urlencoded a=1&b=%20"},
      {"POST", "", "POST application/x-www-form-urlencoded "},
      {"DELETE", "", "DELETE  "},
      {"PUT", "x", ""},
      {"post", "x", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    HttpHeaders headers;
    if (std::string(c.method) == "POST")
      headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    HttpResponse r = httpRequest(
        curl, {.url = server.url("/echo"), .headers = headers, .method = c.method, .body = c.body});
    // An empty `expected` means that no reply may come; the two POST and DELETE cases without a
    // body still expect text, so they count as replies.
    EXPECT_EQ(r.replied, !c.expected.empty()) << r.error;
    EXPECT_EQ(r.body, c.expected);
  }
}

TEST_F(HttpTest, AnAsynchronousRequestIsDeliveredOnTheLoopLaterAndTraced) {
  Engine engine(std::make_unique<HeadlessBackend>(), {});
  std::string error;
  ASSERT_TRUE(engine.start(&error)) << error;
  TraceRecorder trace;
  trace.attach(engine.trace());
  std::vector<std::string> bodies;
  // A failure is kept as "-" and its error, so it cannot be taken for a body.
  auto keep = [&](const HttpResponse& r) { bodies.push_back(r.replied ? r.body : "-" + r.error); };
  engine.net().requestAsync({.url = server.url("/echo"), .method = "POST", .body = "x=1"}, keep);
  // Even an address refused without any network traffic must report through the loop, like the
  // request before it.
  engine.net().requestAsync({.url = "file:///etc/passwd"}, keep);
  EXPECT_TRUE(bodies.empty());  // never during the call
  engine.loop().runFor(0);
  ASSERT_EQ(bodies.size(), 2u);
  // Searched for and not indexed, since the two results may arrive in either order. The request
  // named no content type, so the form type in the echo was filled in on the way.
  EXPECT_NE(std::find(bodies.begin(), bodies.end(), "POST application/x-www-form-urlencoded x=1"),
            bodies.end());
  auto lines = trace.of("http");
  ASSERT_EQ(lines.size(), 2u);
  for (const auto& line : lines) EXPECT_EQ(line.get("t").asNumber(), 0);  // time stood still
}

}  // namespace
}  // namespace kiln
