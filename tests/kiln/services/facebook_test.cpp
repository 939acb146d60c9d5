/*
 * Runs the login and the requests of a Facebook service on a headless engine against a fake Graph
 * server. A test arranges the server's answers, makes its calls and moves the engine's loop on
 * with run(), since replies, polls and prompts come as the loop turns. What happened is then read
 * from the requests the server received, the engine's trace, the log lines and the records handed
 * back. The fixture builds server, engine and service in that order and takes the service down
 * before the engine.
 */
#include "kiln/services/facebook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kiln/core/log.h"
#include "kiln/display/text.h"
#include "support/fake_graph_server.h"
#include "support/files.h"
#include "support/headless_engine.h"

namespace kiln {
namespace {

namespace fs = std::filesystem;
using testing::FakeGraphServer;

constexpr const char* kAppId = "4242";
constexpr const char* kClientToken = "client-secret-99";

// Every text shown under `node`.
void textsUnder(const DisplayObjectRef& node, std::vector<std::string>& out) {
  if (auto text = std::dynamic_pointer_cast<Text>(node)) out.push_back(text->text());
  if (auto group = std::dynamic_pointer_cast<Group>(node))
    for (const auto& child : group->children()) textsUnder(child, out);
}

// Gives a test its own server, trace folder, engine and configured service. `records` and `logged`
// are filled by callbacks that hold this fixture, so they grow while the loop runs and have to be
// cleared where a test wants to count from a fresh start.
class FacebookTest : public ::testing::Test {
 protected:
  // Called again by the tests that run a table of cases, each on a server and an engine of its own.
  void SetUp() override {
    // A table test comes here with the service and engine of the framework's own SetUp still
    // alive; the service was built on the engine, so it goes first.
    service.reset();
    engine.reset();
    graph = std::make_unique<FakeGraphServer>();
    scratch.emplace("kiln-facebook");
    tracePath = *scratch / "trace.jsonl";
    EngineConfig config;
    config.tracePath = tracePath.string();
    engine = testing::makeHeadlessEngine(config);
    engine->net().setLimits({.connectTimeoutMs = 500, .totalTimeoutMs = 500});
    service = std::make_unique<FacebookService>(*engine);
    trace = {};
    trace.attach(engine->trace());
    // Every level: the token must stay out of the most detailed one too.
    setLogSink([this](LogLevel, const std::string& m) { logged.push_back(m); });
    fb().configure({.graphBaseUrl = graph->baseUrl(), .clientToken = kClientToken});
    // Records outlive TearDown, so a table test would otherwise start a case with those of the
    // case before.
    records.clear();
    logged.clear();
    fb().setListener([this](const Value& record) { records.push_back(record.asTable()); });
  }
  void TearDown() override {
    // The engine goes before the folder that holds its trace file. Table tests call this
    // themselves and the framework calls it once more, when the resets find nothing left to do.
    service.reset();
    engine.reset();
    // The sink captures this fixture, which would be gone when the next line is logged.
    setLogSink({});
    scratch.reset();
  }

  FacebookService& fb() { return *service; }
  void run(double ms) { engine->loop().runFor(ms); }
  void login() {
    // This callback and the listener from SetUp fill the same list, so a record delivered to both
    // would appear twice and fail the exact phase checks.
    fb().login(kAppId, {"publish_stream"},
               [this](const Value& record) { records.push_back(record.asTable()); });
  }
  // Logs in through two "not yet" polls, and forgets the records of it.
  void loggedIn() {
    // With one second between polls the third, which brings the token, comes at 3 s, well inside
    // the 10 s run.
    graph->intervalSeconds = 1;
    login();
    run(10000);
    // A failed assertion leaves this helper but not the test that called it, which then goes on
    // without a session and with its records uncleared.
    ASSERT_TRUE(fb().hasSession());
    records.clear();
  }
  DisplayObjectRef prompt() { return engine->stage().findById(FacebookService::kPromptId); }
  // Reads the times from the trace, whose `t` is the engine's time in milliseconds. Matching the
  // end of the address leaves out `device/login`, the call that starts a login.
  std::vector<double> pollTimes() {
    std::vector<double> times;
    for (const auto& line : trace.of("http"))
      if (line.get("url").asText().ends_with("device/login_status"))
        times.push_back(line.get("t").asNumber());
    return times;
  }
  std::vector<std::string> phases() {
    std::vector<std::string> out;
    // A record without a phase adds an empty text, so the list stays as long as `records`; the
    // request made without a configuration shows up that way.
    for (const auto& r : records) out.push_back(r.get("phase").asText());
    return out;
  }

  std::unique_ptr<FakeGraphServer> graph;
  std::optional<testing::ScratchFolder> scratch;
  fs::path tracePath;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<FacebookService> service;  // after the engine: it goes first
  TraceRecorder trace;
  std::vector<std::string> logged;
  std::vector<Table> records;
};

TEST_F(FacebookTest, LoginAllowedAfterTwoPollsShowsTheCodeOpensTheAddressAndDeliversTheToken) {
  login();
  run(1);
  ASSERT_NE(prompt(), nullptr);
  std::vector<std::string> texts;
  textsUnder(prompt(), texts);
  EXPECT_NE(std::find(texts.begin(), texts.end(), graph->userCode), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), graph->verificationUri), texts.end());
  ASSERT_EQ(trace.of("browser").size(), 1u);
  EXPECT_EQ(trace.of("browser")[0].get("url").asText(), graph->verificationUri);
  auto started = graph->received("device/login");
  ASSERT_EQ(started.size(), 1u);
  // No user token exists yet, so the call that starts the login identifies the app instead, as
  // 4242|client-secret-99.
  EXPECT_EQ(started[0].param("access_token"), std::string(kAppId) + "|" + kClientToken);
  EXPECT_EQ(started[0].param("scope"), "publish_stream");
  EXPECT_TRUE(records.empty());

  // The first poll waits one interval and the others follow one apart. The third brings the token
  // at 15 s; a fourth would be due at 20 s, still inside this run, and would show in the list.
  run(20000);
  EXPECT_EQ(pollTimes(), (std::vector<double>{5000, 10000, 15000}));
  for (const auto& poll : graph->received("device/login_status"))
    EXPECT_EQ(poll.param("code"), graph->deviceCode);
  ASSERT_EQ(phases(), std::vector<std::string>{"login"});
  EXPECT_EQ(records[0].get("type").asText(), "session");
  EXPECT_EQ(records[0].get("token").asText(), graph->token);
  EXPECT_EQ(records[0].get("expiration").asNumber(), 5183944);
  EXPECT_EQ(prompt(), nullptr);
  EXPECT_TRUE(fb().hasSession());
  EXPECT_FALSE(fb().loggingIn());
}

TEST_F(FacebookTest, PollsKeepToTheServersIntervalAndNeverComeFasterThanOnceASecond) {
  struct Case {
    double interval;
    bool slowDown;
    // A slow-down adds to the interval as already lengthened: from 2 s the first poll is at 2000,
    // 7 s later makes 9000, and 12 s after that makes 21000.
    std::vector<double> expected;
  } cases[] = {
      {0.2, false, {1000, 2000, 3000}},  // asked for 200 ms: once a second
      {1, false, {1000, 2000, 3000}},    // the limit itself
      {2, true, {2000, 9000, 21000}},    // each "slow down" adds 5 s
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.interval);
    SetUp();
    graph->intervalSeconds = c.interval;
    graph->pollsBeforeAnswer = 1000;
    if (c.slowDown)
      graph->replace(
          "POST", "device/login_status",
          FakeGraphServer::json(R"({"error":{"code":31,"error_subcode":1349172}})", 400));
    login();
    // Stops 1 ms after the last expected poll: that poll is counted and the next is not yet due.
    run(c.expected.back() + 1);
    EXPECT_EQ(pollTimes(), c.expected);
    TearDown();
  }
}

// Each way a login can end without a session: the record, how many polls were made, and
// that the prompt is gone.
TEST_F(FacebookTest, EveryOtherOutcomeIsAFailedPhaseWithoutATokenAndRemovesThePrompt) {
  using Setup = std::function<void(FakeGraphServer&)>;
  // `polls` counts the status calls the server must have seen, and `prompted` tells whether the
  // login got as far as showing its code, which goes with opening the browser once.
  struct Case {
    const char* name;
    Setup setup;
    const char* phase;
    std::size_t polls;
    bool prompted;
  } cases[] = {
      {"refused", [](auto& g) { g.loginOutcome = FakeGraphServer::Login::Refuse; },
       "loginCancelled", 3, true},
      {"expired on the server", [](auto& g) { g.loginOutcome = FakeGraphServer::Login::Expire; },
       "loginExpired", 3, true},
      {"expired here",  // polls at 5 and 10 s; the code is gone at 12 s
       [](auto& g) {
         g.expiresInSeconds = 12;
         g.pollsBeforeAnswer = 1000;
       },
       "loginExpired", 2, true},
      {"expired here at the moment of a poll",  // the poll due at 10 s finds the code gone
       [](auto& g) {
         g.expiresInSeconds = 10;
         g.pollsBeforeAnswer = 1000;
       },
       "loginExpired", 1, true},
      {"expired here a second after a poll",  // polls at 5 and 10 s; gone at 11
       [](auto& g) {
         g.expiresInSeconds = 11;
         g.pollsBeforeAnswer = 1000;
       },
       "loginExpired", 2, true},
      {"start not JSON", [](auto& g) { g.replace("POST", "device/login", g.notJson()); },
       "loginFailed", 0, false},
      {"start refused",
       [](auto& g) { g.replace("POST", "device/login", g.graphError("Invalid OAuth token")); },
       "loginFailed", 0, false},
      {"start wrong types",
       [](auto& g) {
         g.replace("POST", "device/login",
                   g.json(R"({"code":"c","user_code":"U","verification_uri":"https://x.example/",)"
                          R"("expires_in":"420","interval":5})"));
       },
       "loginFailed", 0, false},
      {"start address not for the browser",
       [](auto& g) { g.verificationUri = "file:///etc/passwd"; }, "loginFailed", 0, false},
      {"start missing the code",
       [](auto& g) {
         g.replace("POST", "device/login",
                   g.json(R"({"user_code":"U","verification_uri":"https://x.example/",)"
                          R"("expires_in":420,"interval":5})"));
       },
       "loginFailed", 0, false},
      {"poll not JSON", [](auto& g) { g.replace("POST", "device/login_status", g.notJson()); },
       "loginFailed", 1, true},
      {"poll token not text",
       [](auto& g) {
         g.replace("POST", "device/login_status", g.json(R"({"access_token":12345})"));
       },
       "loginFailed", 1, true},
      {"poll token that would add a header",
       [](auto& g) {
         // In this raw string the line break is still a JSON escape and becomes real when the
         // reply is parsed. The token is later sent in a header, where a line break would begin
         // another one.
         g.replace("POST", "device/login_status", g.json(R"({"access_token":"abc\r\nX-Evil: 1"})"));
       },
       "loginFailed", 1, true},
      {"poll server error",
       [](auto& g) {
         g.replace("POST", "device/login_status", {500, ""});
       },
       "loginFailed", 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.setup(*graph);
    bool everPrompted = false;
    login();
    // The prompt is gone again once the record arrives, so it is looked for after each second on
    // the way. The slowest cases end at their third poll, at 15 s, half of the 30 s allowed.
    for (int i = 0; i < 30 && records.empty(); ++i) {
      run(1000);
      everPrompted = everPrompted || prompt() != nullptr;
    }
    EXPECT_EQ(phases(), std::vector<std::string>{c.phase});
    // The check above does not stop the case, so an empty list has to fail here without reading
    // records[0].
    EXPECT_FALSE(records.empty() ? true : records[0].has("token"));
    EXPECT_EQ(graph->received("device/login_status").size(), c.polls);
    EXPECT_EQ(everPrompted, c.prompted);
    EXPECT_EQ(trace.of("browser").size(), c.prompted ? 1u : 0u);
    EXPECT_EQ(prompt(), nullptr);
    EXPECT_FALSE(fb().hasSession());
    run(30000);  // nothing more: no further polls, no second record
    EXPECT_EQ(graph->received("device/login_status").size(), c.polls);
    EXPECT_EQ(records.size(), 1u);
    TearDown();
  }
}

TEST_F(FacebookTest, ATapOnCancelEndsTheLoginAndStopsThePolling) {
  graph->pollsBeforeAnswer = 1000;
  login();
  run(6000);  // one poll made
  ASSERT_NE(prompt(), nullptr);
  auto cancel = engine->stage().findById(FacebookService::kCancelId);
  ASSERT_NE(cancel, nullptr);
  // The prompt sits at the stage's centre and Cancel 100 below it. It cancels when the finger
  // lifts on it, not when it lands.
  const double x = engine->stage().width() / 2, y = engine->stage().height() / 2 + 100;
  engine->touch("began", x, y);
  run(1);
  EXPECT_TRUE(phases().empty()) << "cancelled on the press";
  EXPECT_NE(prompt(), nullptr);
  engine->touch("ended", x, y);
  run(1);
  EXPECT_EQ(phases(), std::vector<std::string>{"loginCancelled"});
  EXPECT_EQ(prompt(), nullptr);
  run(30000);
  EXPECT_EQ(graph->received("device/login_status").size(), 1u);
  EXPECT_EQ(records.size(), 1u);
}

TEST_F(FacebookTest, TheTokenGoesInAHeaderAndNeverIntoTheAddressTheTraceOrTheLog) {
  loggedIn();
  fb().request("me", "GET", Table{{"fields", "id,name"}});
  fb().request("me/feed", "POST",
               Table{{"message", "a & b=c?d#e 100%"}, {"picture", "https://x.example/p.png"}});
  run(1);
  ASSERT_EQ(records.size(), 2u);
  for (const auto& r : records) {
    EXPECT_EQ(r.get("type").asText(), "request");
    EXPECT_FALSE(r.get("isError").asBool());
  }
  // The two were in flight at once: their answers come in the order they finish.
  std::vector<std::string> responses;
  for (const auto& r : records) responses.push_back(r.get("response").asText());
  std::sort(responses.begin(), responses.end());  // the profile's `"` sorts before `_post`
  EXPECT_NE(responses[0].find("\"username\":\"nagged.driver\""), std::string::npos) << responses[0];
  EXPECT_EQ(responses[1], R"({"id":"100001_post"})");

  auto me = graph->received("me");
  ASSERT_EQ(me.size(), 1u);
  EXPECT_EQ(me[0].header("Authorization"), "Bearer " + graph->token);
  EXPECT_EQ(me[0].param("fields"), "id,name");
  auto feed = graph->received("me/feed");
  ASSERT_EQ(feed.size(), 1u);
  EXPECT_EQ(feed[0].header("Authorization"), "Bearer " + graph->token);
  EXPECT_EQ(feed[0].param("message"), "a & b=c?d#e 100%");
  EXPECT_EQ(feed[0].param("picture"), "https://x.example/p.png");
  EXPECT_EQ(feed[0].target, "/me/feed");  // the parameters went in the body

  service.reset();
  engine.reset();  // closes the trace file
  std::string traceText = testing::readFile(tracePath);
  // Shows that the requests were traced at all; an empty file would pass the searches below.
  EXPECT_NE(traceText.find("\"http\""), std::string::npos);
  // The device code counts as a secret too, since polling with it is what yields the token.
  for (const auto& secret : {graph->token, graph->deviceCode}) {
    EXPECT_EQ(traceText.find(secret), std::string::npos) << secret;
    for (const auto& r : graph->received()) EXPECT_EQ(r.target.find(secret), std::string::npos);
    for (const auto& line : logged) EXPECT_EQ(line.find(secret), std::string::npos) << line;
  }
  EXPECT_EQ(traceText.find(kClientToken), std::string::npos);
}

TEST_F(FacebookTest, APathOutsideTheGraphAlphabetIsRefusedAndNotSent) {
  // `me/feed.json` is refused for its dot alone, and `/me` for where its slash stands, as
  // `me/feed` is accepted elsewhere.
  const char* paths[] = {"",         "/me",          "me/../oauth", "https://evil.example/x",
                         "me?x=1",   "me#f",         "me feed",     "me%2Ffeed",
                         "me\nfeed", "me/feed.json", "me\\feed"};
  for (const char* path : paths) fb().request(path, "POST", Table{{"message", "hi"}});
  // The path is fine; the method is refused, which makes the one record more that is counted
  // below.
  fb().request("me", "PUT", Table());
  run(1);
  ASSERT_EQ(records.size(), std::size(paths) + 1);
  for (const auto& r : records) {
    EXPECT_TRUE(r.get("isError").asBool());
    EXPECT_FALSE(r.has("response"));
    EXPECT_FALSE(r.get("error").asText().empty());
  }
  EXPECT_TRUE(graph->received().empty());
  EXPECT_TRUE(trace.of("http").empty());
}

TEST_F(FacebookTest, LogoutForgetsTheTokenSoALaterPostGoesWithoutIt) {
  loggedIn();
  fb().logout();
  EXPECT_FALSE(fb().hasSession());
  run(1);
  EXPECT_EQ(phases(), std::vector<std::string>{"logout"});
  records.clear();
  fb().request("me/feed", "POST", Table{{"message", "after logout"}});
  run(1);
  auto feed = graph->received("me/feed");
  ASSERT_EQ(feed.size(), 1u);
  // The post is sent all the same, with no header rather than an empty one, and the server's
  // complaint comes back as a response.
  EXPECT_FALSE(feed[0].header("Authorization").has_value());
  ASSERT_EQ(records.size(), 1u);
  EXPECT_NE(records[0].get("response").asText().find("active access token"), std::string::npos);
}

// What the request record says of each kind of reply.
TEST_F(FacebookTest, ARequestRecordIsAnErrorOnlyWhenTheRequestDidNotComplete) {
  loggedIn();
  engine->net().setLimits({.connectTimeoutMs = 300, .totalTimeoutMs = 300, .maxBodyBytes = 1000});
  graph->replace("POST", "me/feed", graph->graphError("(#506) Duplicate status message"));
  graph->replace("GET", "me/permissions", graph->notJson());
  graph->replace("GET", "atcap/likes", graph->json(std::string(1000, ' ')));
  graph->replace("GET", "overcap/likes", graph->json(std::string(1001, ' ')));
  graph->replace("GET", "broken/likes", {502, "Bad Gateway", "text/plain"});
  graph->replace("GET", "refused/likes", {400, R"({"data":[]})", "application/json"});
  graph->stallOn("GET", "me");
  // `isError` and `hasResponse` vary separately: a 502 is an error whose body is still handed
  // over, while a reply past the cap or out of time leaves nothing to hand over.
  struct Case {
    const char* path;
    const char* method;
    bool isError;
    bool hasResponse;
  } cases[] = {
      {"me/feed", "POST", false, true},        // a Graph error object: the app reads it
      {"me/permissions", "GET", false, true},  // a reply that is not JSON: the app decides
      {"atcap/likes", "GET", false, true},     // the cap itself
      {"overcap/likes", "GET", true, false},   // one past it
      {"broken/likes", "GET", true, true},     // a failed status without a Graph error
      {"refused/likes", "GET", true, true},    // JSON with a failed status and no error object
      {"me", "GET", true, false},              // no reply within the time-out
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    records.clear();
    fb().request(c.path, c.method, Table());
    // One millisecond of engine time is enough even for the stalled call with its 300 ms limit, so
    // the limit is not waited for in engine time.
    run(1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].get("isError").asBool(), c.isError);
    EXPECT_EQ(records[0].has("response"), c.hasResponse);
  }
  // The stalled call comes last in the table, so the last trace line is its own; status 0 means
  // that no reply came.
  EXPECT_NE(trace.of("http").back().get("url").asText().find("/me"), std::string::npos);
  EXPECT_EQ(trace.of("http").back().get("status").asNumber(), 0);
}

TEST_F(FacebookTest, WithoutAConfigurationNothingIsSentAndEveryCallStillAnswers) {
  fb().configure({.graphBaseUrl = "", .clientToken = ""});
  login();
  fb().request("me", "GET", Table());
  run(1);
  EXPECT_EQ(phases(), (std::vector<std::string>{"loginFailed", ""}));
  EXPECT_TRUE(records[1].get("isError").asBool());
  // A token is present this time, so it is the address's scheme that fails the login.
  fb().configure({.graphBaseUrl = "file:///tmp/", .clientToken = kClientToken});
  records.clear();
  login();
  run(1);
  EXPECT_EQ(phases(), std::vector<std::string>{"loginFailed"});
  EXPECT_TRUE(graph->received().empty());
  EXPECT_EQ(prompt(), nullptr);
}

}  // namespace
}  // namespace kiln
