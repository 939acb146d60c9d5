// The posting flow on a device, through the engine's Facebook service, against a fake Graph
// server on 127.0.0.1: what the server receives in a whole run, each way a run can end early,
// and the access token kept out of every log, trace and file.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "cFacebooklike_fixture.h"
#include "kiln/core/json.h"
#include "kiln/core/log.h"
#include "kiln/net/loopback.h"
#include "support/fake_graph_server.h"

namespace vexmap {
namespace {

namespace fs = std::filesystem;
using kiln::testing::FakeGraphServer;
using testing::FacebooklikeTest;

class FacebooklikeDeviceTest : public FacebooklikeTest {
 protected:
  void SetUp() override {
    FacebooklikeTest::SetUp();
    graph.intervalSeconds = 1;  // the login's polls, on the virtual clock
    graph.pollsBeforeAnswer = 1;
  }
  void startDevice(int level = DEBUG__INFO) {
    start(false, {{"Graph_BASE_URL", graph.baseUrl()}}, level);
    // Short limits, so that a stalled reply fails soon.
    engine->net().setLimits({.connectTimeoutMs = 500, .totalTimeoutMs = 800});
  }
  // A login for devices waits for the player; the virtual clock runs through its polls.
  void runFlow(const std::string& nag = "NAG") {
    flow->go(nag);
    run(30000);
  }
  static std::string storyId() { return AppGlobals::get().Facebook_STORYID; }

  FakeGraphServer graph;
};

TEST_F(FacebooklikeDeviceTest, AWholeRunCommentsLikesPostsToTheWallAndLogsOut) {
  startDevice();
  // The service has the configuration's Graph address and client token from the client's load.
  const AppGlobals& g = AppGlobals::get();
  EXPECT_EQ(services->facebook().config().graphBaseUrl, graph.baseUrl());
  EXPECT_EQ(services->facebook().config().clientToken,
            g.config.get("Facebook_CLIENT_TOKEN").asText());
  runFlow("Turn left. No, your other left!");
  EXPECT_EQ(story(), plus(steps(7), {"success", "finish"}));
  EXPECT_FALSE(cFacebook::get()->loggedIn);
  EXPECT_FALSE(services->facebook().hasSession());

  // The profile, kept in the settings file.
  std::string saved = testing::readFile(documents() / "kiln_settings.json");
  for (const char* value :
       {"nagged.driver", "Nagged Driver", "https://facebook.example.com/nagged.driver"})
    EXPECT_NE(saved.find(value), std::string::npos) << value;

  auto comments = graph.received(storyId() + "/comments");
  ASSERT_EQ(comments.size(), 1u);
  EXPECT_EQ(comments[0].method, "POST");
  EXPECT_EQ(comments[0].param("message"), "nagged.driver wrote: Turn left. No, your other left!");
  EXPECT_EQ(graph.received(storyId() + "_comment/likes").size(), 1u);

  auto walls = graph.received("me/feed");
  ASSERT_EQ(walls.size(), 1u);
  std::multimap<std::string, std::string> expected{
      {"message", "I'm being nagged by the unbelievably funny VEXMAP APP"},
      {"link", g.Facebook_PAGE_URL},
      {"name", "Quibbleton"},
      {"picture", g.Facebook_PICTURE_URL},
      {"description",
       "Nagged Driver posted a nag to Quibbleton. What do you think? Could you be funnier?"},
      {"caption", "Nagged Driver posted a nag to Quibbleton"}};
  EXPECT_EQ(walls[0].params, expected);
  EXPECT_EQ(graph.received(graph.userId + "_post/likes").size(), 1u);

  // The reads, in order, before the writes.
  std::vector<std::string> graphCalls;
  for (const auto& r : graph.received())
    if (r.path.rfind("device/", 0) != 0) graphCalls.push_back(r.method + " " + r.path);
  EXPECT_EQ(graphCalls, (std::vector<std::string>{
                            "GET me/permissions", "GET me", "POST " + storyId() + "/comments",
                            "POST " + storyId() + "_comment/likes", "POST me/feed",
                            "POST " + graph.userId + "_post/likes"}));
}

TEST_F(FacebooklikeDeviceTest, TheTokenReachesNoLogLineTraceLineOrFile) {
  fs::path tracePath = root / "trace.jsonl";
  startDevice(DEBUG__EXTRA_DEBUG);
  std::string error;
  ASSERT_TRUE(engine->trace().open(tracePath.string(), &error)) << error;
  cDebug::setWriteToFile(true);
  // The engine's own messages go through the debug log, as the app routes them.
  std::thread::id loopThread = std::this_thread::get_id();
  kiln::setLogSink([loopThread](kiln::LogLevel, const std::string& message) {
    if (std::this_thread::get_id() == loopThread) cDebug::print(DEBUG__DEBUG, "kiln: ", message);
  });
  runFlow();
  ASSERT_EQ(story(), plus(steps(7), {"success", "finish"}));
  // The token was in use: the server saw it on every Graph call.
  ASSERT_EQ(graph.received("me")[0].header("Authorization"), "Bearer " + graph.token);

  auto logFile = cDebug::logFilePath();
  ASSERT_TRUE(logFile && fs::exists(*logFile));
  std::string log = testing::readFile(*logFile);
  EXPECT_NE(log.find("cFacebook: login OK"), std::string::npos);
  EXPECT_NE(log.find("kiln: facebook: logged in"), std::string::npos);
  EXPECT_NE(testing::readFile(tracePath).find("\"ev\":\"http\""), std::string::npos);
  std::size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    EXPECT_EQ(testing::readFile(entry.path()).find(graph.token), std::string::npos) << entry.path();
  }
  EXPECT_GE(files, 3u);  // the log, the trace, the settings (and the configuration)
  for (const auto& line : trace.lines)
    EXPECT_EQ(kiln::toJson(kiln::Value(line)).find(graph.token), std::string::npos);
  for (const auto& line : console) EXPECT_EQ(line.find(graph.token), std::string::npos) << line;
}

TEST_F(FacebooklikeDeviceTest, AProfileWithoutAUserNameIsWrittenAsItsName) {
  struct Case {
    const char* profile;
    const char* comment;
    const char* caption;
  } cases[] = {
      {R"({"id":"1","name":"Only Name","link":"https://facebook.example.com/1"})",
       "Only Name wrote: NAG", "Only Name posted a nag to Quibbleton"},
      {R"({"id":"1","username":"","name":""})", "A driver wrote: NAG",
       "A driver posted a nag to Quibbleton"},
  };
  startDevice();
  for (const auto& c : cases) {
    // A user name kept from an earlier run is not the user of this one.
    cSettings::set("elephant", "earlier.user");
    graph.replace("GET", "me", FakeGraphServer::json(c.profile));
    events.clear();
    runFlow();
    EXPECT_EQ(story(), plus(steps(7), {"success", "finish"})) << c.profile;
    EXPECT_EQ(graph.received(storyId() + "/comments").back().param("message"), c.comment);
    EXPECT_EQ(graph.received("me/feed").back().param("caption"), c.caption);
    EXPECT_TRUE(cSettings::get("elephant").isNil()) << c.profile;
  }
}

// The configuration's Graph address is a public host: a test without a server of its own
// reaches nothing outside this machine, and its login fails at once.
TEST_F(FacebooklikeTest, ADeviceRunWithoutAServerOfItsOwnReachesNoHostOutsideThisMachine) {
  start(false);
  flow->go("NAG");
  run(30000);
  EXPECT_EQ(story(), std::vector<std::string>{"error 0"});
  auto requests = trace.of("http");
  ASSERT_FALSE(requests.empty());
  for (const auto& line : requests) {
    std::string url = line.get("url").asText();
    EXPECT_TRUE(kiln::isLoopbackHost(kiln::hostOfUrl(url))) << url;
  }
}

// The Graph API today answers with an entry per permission, each with its status; the first
// entry needs not be the one asked for.
TEST_F(FacebooklikeDeviceTest, APermissionGrantedInTheCurrentFormOfTheAnswerLetsTheRunPost) {
  graph.replace("GET", "me/permissions",
                FakeGraphServer::json(R"({"data":[{"permission":"public_profile",)"
                                      R"("status":"granted"},{"permission":"publish_stream",)"
                                      R"("status":"granted"}]})"));
  startDevice();
  runFlow();
  EXPECT_EQ(story(), plus(steps(7), {"success", "finish"}));
  EXPECT_EQ(graph.received("me/feed").size(), 1u);
}

struct EarlyEnd {
  const char* what;
  std::function<void(FakeGraphServer&)> arrange;
  std::vector<std::string> story;
  const char* reason;        // "" for none
  const char* errorMessage;  // of the Graph error in the response, "" for none
  const char* errorLine;     // a line the client or the flow logs at ERROR
};

// Test names and failure messages show the case by its name.
void PrintTo(const EarlyEnd& c, std::ostream* os) {
  *os << c.what;
}

std::vector<std::string> upTo(int step, std::vector<std::string> tail) {
  std::vector<std::string> out;
  for (int i = 1; i <= step; ++i) out.push_back("step " + std::to_string(i));
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

const EarlyEnd kEarlyEnds[] = {
    {"RefusedLogin",
     [](FakeGraphServer& g) { g.loginOutcome = FakeGraphServer::Login::Refuse; },
     {"error 0"},
     "cancelled",
     "",
     "cFacebook: login Failed"},
    {"ExpiredLogin",
     [](FakeGraphServer& g) { g.loginOutcome = FakeGraphServer::Login::Expire; },
     {"error 0"},
     "",
     "",
     "cFacebook: login Failed"},
    {"RefusedPermission", [](FakeGraphServer& g) { g.publishGranted = false; },
     upTo(2, {"error 2", "finish"}), "permission", "", "no publish_stream permission"},
    {"PublishStreamZero",
     [](FakeGraphServer& g) {
       g.replace("GET", "me/permissions",
                 FakeGraphServer::json(R"({"data":[{"installed":1,"publish_stream":0}]})"));
     },
     upTo(2, {"error 2", "finish"}), "permission", "", "no publish_stream permission"},
    {"CurrentFormDeclined",
     [](FakeGraphServer& g) {
       g.replace("GET", "me/permissions",
                 FakeGraphServer::json(R"({"data":[{"permission":"public_profile",)"
                                       R"("status":"granted"},{"permission":"publish_stream",)"
                                       R"("status":"declined"}]})"));
     },
     upTo(2, {"error 2", "finish"}), "permission", "", "no publish_stream permission"},
    {"EmptyPermissionsList",
     [](FakeGraphServer& g) {
       g.replace("GET", "me/permissions", FakeGraphServer::json(R"({"data":[]})"));
     },
     upTo(2, {"error 2", "finish"}), "permission", "", "no publish_stream permission"},
    {"NoPermissionsList",
     [](FakeGraphServer& g) { g.replace("GET", "me/permissions", FakeGraphServer::json("{}")); },
     upTo(2, {"error 2", "finish"}), "error", "", "no data"},
    {"StalledProfile", [](FakeGraphServer& g) { g.stallOn("GET", "me"); }, upTo(2, {"error 2"}), "",
     "", "request Failed"},
    {"ProfileNotJson",
     [](FakeGraphServer& g) { g.replace("GET", "me", FakeGraphServer::notJson()); },
     upTo(2, {"error 2"}), "", "", "request Failed"},
    {"CommentIdNotAGraphId",
     [](FakeGraphServer& g) {
       g.replace("POST", ".*/comments", FakeGraphServer::json(R"({"id":"../me/feed"})"));
     },
     upTo(4, {"error 4"}), "error", "",
     "cFacebooklike: the answer names nothing to like: ../me/feed"},
    {"DuplicateStatus",
     [](FakeGraphServer& g) {
       g.replace("POST", "me/feed", FakeGraphServer::graphError("(#506) Duplicate status message"));
     },
     upTo(5, {"error 5"}), "", "(#506) Duplicate status message", "request failed"},
};

class FacebooklikeEarlyEndTest : public FacebooklikeDeviceTest,
                                 public ::testing::WithParamInterface<EarlyEnd> {};

TEST_P(FacebooklikeEarlyEndTest, TheRunEndsWithTheStepOfItsFailure) {
  const EarlyEnd& c = GetParam();
  c.arrange(graph);
  startDevice();
  runFlow();
  EXPECT_EQ(story(), c.story);
  const kiln::Table* error = errorEvent();
  ASSERT_NE(error, nullptr);
  if (*c.reason) {
    EXPECT_EQ(error->get("reason").asText(), c.reason);
  } else {
    EXPECT_FALSE(error->has("reason"));
  }
  if (*c.errorMessage) {
    EXPECT_EQ(error->get("response")["error"]["message"].asText(), c.errorMessage);
  }
  EXPECT_FALSE(error->has("token"));
  auto errors = messages("ERROR");
  EXPECT_NE(std::find(errors.begin(), errors.end(), c.errorLine), errors.end()) << c.errorLine;
  // Logged out after a refused login or permission; otherwise the session stays open.
  bool open = c.story.back() != "finish" && c.story.size() > 1;
  EXPECT_EQ(services->facebook().hasSession(), open);
}

INSTANTIATE_TEST_SUITE_P(Graph, FacebooklikeEarlyEndTest, ::testing::ValuesIn(kEarlyEnds),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace vexmap
