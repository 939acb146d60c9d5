// The Facebook client on the simulator: its canned answers after the random delay, the one-shot
// flags, what needs a login, and how each service record becomes one of its three events.
#include "vexmap/lib/cFacebook.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_fixture.h"
#include "kiln/core/json.h"

namespace vexmap {
namespace {

using testing::AppTest;

// Each test drives one client, fb, and reads what it sends from events and times. One listener
// fills both, so times[i] is the loop time at which events[i] arrived, as long as the two are
// cleared together; tests that never read times clear events alone.
class FacebookClientTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // True asks for a simulator engine, which the canned answers depend on.
    makeEngine(true);
    cDebug::load();
    // The tests read EXTDEBUG lines as well as DEBUG ones, so the level has to be this high before
    // the client does anything.
    cDebug::setLevel(DEBUG__EXTRA_DEBUG);
    fb = cFacebook::get();
    // All three names feed the same list, so a second event under a different name also breaks the
    // count in only().
    for (const char* name : {"onFBLogin", "onFBRequest", "onFBError"})
      fb->addListener(name, [this](const kiln::Table& event) {
        events.push_back(event);
        times.push_back(engine->now());
      });
  }
  // An answer takes 100 to 200 ms, so the default of 1000 ms covers one request with plenty to
  // spare.
  void run(double ms = 1000) { engine->loop().runFor(ms); }
  // Clears the login's own event at the end, so that a test starting here counts just the answers
  // it asks for. A failed ASSERT leaves this helper alone: the calling test carries on.
  void logIn() {
    fb->login("123");
    run();
    ASSERT_TRUE(fb->loggedIn);
    events.clear();
    times.clear();
  }
  // The one event received since the last clear.
  kiln::Table only() {
    // An ASSERT cannot be used in a function that returns a value, so the count is only expected,
    // and the empty table below keeps back() from being called on an empty vector.
    EXPECT_EQ(events.size(), 1u);
    return events.empty() ? kiln::Table() : events.back();
  }
  // As text, an object, a bare true and a missing response ("null") can all be compared in the
  // same way.
  std::string responseJson() { return kiln::toJson(only().get("response")); }

  std::shared_ptr<cFacebook> fb;
  std::vector<kiln::Table> events;
  std::vector<double> times;
};

TEST_F(FacebookClientTest, ASimulatedAnswerArrivesAfterTheDelayItLogsWithinTheBounds) {
  // The delay is random, so one round could fall within the bounds by luck.
  for (int round = 0; round < 20; ++round) {
    trace.lines.clear();
    events.clear();
    times.clear();
    double start = engine->now();
    fb->request("me");
    // Longer than the 200 ms upper bound, so the answer has to be in by now.
    run(300);
    ASSERT_EQ(events.size(), 1u);
    double delay = times[0] - start;
    EXPECT_GE(delay, 100);
    EXPECT_LE(delay, 200);
    auto debug = messages("DEBUG");
    // The log line must carry the very delay that was measured: an answer after 137 ms needs
    // "cFacebook:onSimulatedFBEvent - 137delay".
    std::string logged = "cFacebook:onSimulatedFBEvent - " + kiln::formatNumber(delay) + "delay";
    EXPECT_NE(std::find(debug.begin(), debug.end(), logged), debug.end()) << logged;
  }
  // The bounds themselves: a fixed delay when they meet.
  fb->min_time = fb->max_time = 150;
  events.clear();
  times.clear();
  double start = engine->now();
  fb->request("me");
  // Nothing at 149 ms and one event at 150 ms pin the delay to the millisecond, where a single
  // run(150) would also accept an early answer.
  run(149);
  EXPECT_TRUE(events.empty());
  run(1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(times[0] - start, 150);
}

TEST_F(FacebookClientTest, LoginAndLogoutSendTheSessionRecordsAndKeepLoggedIn) {
  EXPECT_FALSE(fb->loggedIn);
  fb->login("123");
  run();
  kiln::Table login = only();
  EXPECT_EQ(login.get("name").asText(), "onFBLogin");
  EXPECT_EQ(login.get("type").asText(), "session");
  EXPECT_EQ(login.get("phase").asText(), "login");
  EXPECT_EQ(login.get("expiration").asText(), "test");
  std::string token = login.get("token").asText();
  EXPECT_EQ(token.size(), 36u);
  // The simulated token is 36 lowercase letters with no digit or dash, so a UUID's usual form
  // would not match.
  EXPECT_EQ(token.find_first_not_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos);
  EXPECT_TRUE(fb->loggedIn);
  EXPECT_EQ(messages("WARN"), std::vector<std::string>{"cFacebook simulating login"});

  events.clear();
  fb->logout();
  run();
  EXPECT_EQ(only().get("phase").asText(), "logout");
  EXPECT_EQ(only().get("name").asText(), "onFBLogin");
  EXPECT_FALSE(fb->loggedIn);

  // Logged out already: nothing at all follows.
  events.clear();
  fb->logout();
  // Far beyond the longest delay, so an answer that was merely late would still show up.
  run(5000);
  EXPECT_TRUE(events.empty());
  auto debug = messages("DEBUG");
  EXPECT_EQ(debug.back(), "not logged in");
}

TEST_F(FacebookClientTest, TheTokenIsInNoLogLineEvenAtTheMostDetailedLevel) {
  fb->login("123");
  run();
  std::string token = only().get("token").asText();
  // An empty token would be found at position 0 of every line, and the searches below would all
  // fail for the wrong reason.
  ASSERT_FALSE(token.empty());
  // Guards against an empty success: if the login record were never logged, no line could hold the
  // token and the loop would prove nothing.
  bool eventLogged = false;
  for (const auto& line : allMessages()) {
    EXPECT_EQ(line.find(token), std::string::npos) << line;
    if (line.find("\"phase\":\"login\"") != std::string::npos) eventLogged = true;
  }
  EXPECT_TRUE(eventLogged);  // the record is logged, only its token is left out
  for (const auto& line : console) EXPECT_EQ(line.find(token), std::string::npos) << line;
}

TEST_F(FacebookClientTest, TheOneShotFlagsShapeOnlyTheNextAnswer) {
  logIn();
  struct Case {
    const char* what;
    bool error, boolean, isPost;
    const char* event;
    const char* response;
  } cases[] = {
      {"read", false, false, false, "onFBRequest", R"({"simulated":1})"},
      {"read, error", true, false, false, "onFBError",
       R"({"error":{"message":"simulated error"}})"},
      {"read, true", false, true, false, "onFBRequest", "true"},
      {"post", false, false, true, "onFBRequest", R"({"id":"test","simulated":1})"},
      {"post, error", true, false, true, "onFBError",
       R"({"error":{"code":506,"message":"(#506) Duplicate status message","type":"OAuthException"}})"},
      {"post, true", false, true, true, "onFBRequest", "true"},
      {"post, both", true, true, true, "onFBError",
       R"({"error":{"code":506,"message":"(#506) Duplicate status message","type":"OAuthException"}})"},
  };
  // The flags are set once per row, outside the inner loop, so the second answer shows what the
  // client left of them. For "read, error" the answers are onFBError and then {"simulated":1}.
  for (const auto& c : cases) {
    fb->simulate_error = c.error;
    fb->sim_bool_return = c.boolean;
    for (int answer = 0; answer < 2; ++answer) {
      events.clear();
      if (c.isPost) {
        fb->postToWall(std::string("hello"));
      } else {
        fb->request("me");
      }
      run();
      // The first answer follows the flags; the second is the plain one again (both flags are
      // cleared by the error answer: the bare true waits for the next).
      std::string expected = c.response;
      std::string event = c.event;
      if (answer == 1) {
        // True just for "post, both". There the first answer is the #506 error and the second the
        // bare true, so an error takes precedence and does not use up the other flag.
        bool trueLeft = c.error && c.boolean;
        expected = trueLeft   ? "true"
                   : c.isPost ? R"({"id":"test","simulated":1})"
                              : R"({"simulated":1})";
        event = "onFBRequest";
      }
      EXPECT_EQ(only().get("name").asText(), event) << c.what << " answer " << answer;
      EXPECT_EQ(responseJson(), expected) << c.what << " answer " << answer;
    }
    // After two answers both flags must be down, even in the row that set both.
    EXPECT_FALSE(fb->simulate_error);
    EXPECT_FALSE(fb->sim_bool_return);
  }
}

TEST_F(FacebookClientTest, ALikeAnswersTheBareTrueAndACommentTheNewId) {
  logIn();
  fb->like("12_34");
  run();
  EXPECT_EQ(only().get("name").asText(), "onFBRequest");
  // Compared as a value, so an object that merely contains true would not pass.
  EXPECT_TRUE(only().get("response") == kiln::Value(true));
  events.clear();
  fb->comment("12_34", "nag");
  run();
  EXPECT_EQ(only().get("response")["id"].asText(), "test");
  // The trace is not cleared between the two calls, so it holds the lines of both, and each is
  // searched for rather than matched by position. They show the paths built from the id:
  // 12_34/likes and 12_34/comments.
  auto debug = messages("DEBUG");
  for (const char* line : {"cFacebook:like12_34", "cFacebook post request  12_34/likes",
                           "cFacebook:comment12_34", "cFacebook post request  12_34/comments"})
    EXPECT_NE(std::find(debug.begin(), debug.end(), line), debug.end()) << line;
  auto extra = messages("EXTDEBUG");
  EXPECT_NE(std::find(extra.begin(), extra.end(), R"(cFacebook post params: {"message":"nag"})"),
            extra.end());
}

// There is no logIn() here. Both calls fail at once with an exception, not later through
// onFBError.
TEST_F(FacebookClientTest, PostingAndLikingNeedALoginAndLeaveNoFlagBehind) {
  EXPECT_EQ(testing::thrown([&] { fb->post("me/feed", kiln::Table{}); }),
            "cFacebook - not logged in");
  EXPECT_EQ(testing::thrown([&] { fb->like("1"); }), "cFacebook - not logged in");
  EXPECT_FALSE(fb->sim_bool_return);
  // A read needs no login, and answers the plain object (not the true of the failed like).
  fb->request("me");
  run();
  EXPECT_EQ(responseJson(), R"({"simulated":1})");
}

// Hands records straight to onFBEvent, as the service would. The response travels as JSON text
// inside the record, hence the double escaping, and comes out parsed. A record marked isError
// loses its response ("null") even if the text was good, while an answer holding an error object
// keeps it for the listener.
TEST_F(FacebookClientTest, EachServiceRecordBecomesOneEvent) {
  struct Case {
    const char* what;
    const char* record;  // as JSON
    const char* event;   // "" for none
    const char* response;
    const char* errorLine;
  } cases[] = {
      {"login", R"({"type":"session","phase":"login","token":"t","expiration":"e"})", "onFBLogin",
       "null", ""},
      {"cancelled login", R"({"type":"session","phase":"loginCancelled"})", "onFBError", "null",
       "cFacebook: login Failed"},
      {"failed login with a token", R"({"type":"session","phase":"loginFailed","token":"t"})",
       "onFBError", "null", "cFacebook: login Failed"},
      {"answer", R"({"type":"request","response":"{\"id\":\"9\"}","isError":false})", "onFBRequest",
       R"({"id":"9"})", ""},
      {"no answer", R"({"type":"request","isError":false})", "onFBRequest", "null", ""},
      {"not completed", R"({"type":"request","response":"{\"id\":\"9\"}","isError":true})",
       "onFBError", "null", "request Failed"},
      {"error object",
       R"({"type":"request","response":"{\"error\":{\"message\":\"bad\"}}","isError":false})",
       "onFBError", R"({"error":{"message":"bad"}})", "request failed"},
      {"not JSON", R"({"type":"request","response":"<html>oops","isError":false})", "onFBError",
       "null", "request Failed"},
      {"unknown type", R"({"type":"gift"})", "", "", "unknown event type:gift"},
      {"no type", R"({"phase":"login"})", "", "", "unknown event type:nil"},
  };
  for (const auto& c : cases) {
    // Each row starts over, so the login of the first cannot affect the later ones. The debug
    // level has to be set again, and new listeners are needed because those from SetUp belong to
    // the earlier client.
    resetModules();
    cDebug::load();
    cDebug::setLevel(DEBUG__EXTRA_DEBUG);
    fb = cFacebook::get();
    std::vector<kiln::Table> seen;
    for (const char* name : {"onFBLogin", "onFBRequest", "onFBError"})
      fb->addListener(name, [&seen](const kiln::Table& event) { seen.push_back(event); });
    // Drops whatever the set-up logged, so the ERROR check below concerns this record alone.
    trace.lines.clear();
    // Each record must itself be valid JSON, as the parsed value is used unchecked. That holds for
    // the "not JSON" row too, where just the text inside response is malformed.
    fb->onFBEvent(*kiln::parseJson(c.record).value);
    // Shorter than the 100 ms minimum of a simulated answer: a record passed in directly does not
    // wait for the random delay.
    run(10);
    if (*c.event == '\0') {
      EXPECT_TRUE(seen.empty()) << c.what;
    } else {
      ASSERT_EQ(seen.size(), 1u) << c.what;
      EXPECT_EQ(seen[0].get("name").asText(), c.event) << c.what;
      EXPECT_EQ(kiln::toJson(seen[0].get("response")), c.response) << c.what;
      if (std::string(c.event) == "onFBError") {
        // Matters for the failed login that came with token "t": the error event must not pass it
        // on.
        EXPECT_FALSE(seen[0].has("token")) << c.what;
      }
    }
    auto errors = messages("ERROR");
    if (*c.errorLine != '\0') {
      EXPECT_NE(std::find(errors.begin(), errors.end(), c.errorLine), errors.end()) << c.what;
    } else {
      // A row without an error line allows no ERROR message at all, not merely none of the known
      // ones.
      EXPECT_TRUE(errors.empty()) << c.what;
    }
  }
}

}  // namespace
}  // namespace vexmap
