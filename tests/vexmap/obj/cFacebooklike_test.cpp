// The posting flow on the simulator: a whole run, the refused permission and the failed wall
// post, and what it keeps in the settings.
#include "vexmap/obj/cFacebooklike.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cFacebooklike_fixture.h"
#include "kiln/core/json.h"

namespace vexmap {
namespace {

using testing::FacebooklikeTest;

// Starts the flow in SetUp, so a test only sets the simulated faults, calls go() and runs the
// clock before it reads story() and posts().
class FacebooklikeSimulatorTest : public FacebooklikeTest {
 protected:
  void SetUp() override {
    FacebooklikeTest::SetUp();
    // The extra debug level is needed because posts() reads its data back from EXTDEBUG lines; the
    // fixture's default is only DEBUG__INFO.
    start(true, {}, DEBUG__EXTRA_DEBUG);
  }
  // The parameters of each post, as the client logged them.
  std::vector<kiln::Table> posts() const {
    // Tables come back in log order, so sent[0] is the first post made. The log is not emptied
    // between two runs in one test, so the indexes carry on across them.
    std::vector<kiln::Table> out;
    const std::string prefix = "cFacebook post params: ";
    // rfind with position 0 can match only at the start of the line, so the rest after the prefix
    // is the JSON text alone. A line with the prefix but without valid JSON would leave no value
    // to dereference.
    for (const auto& line : messages("EXTDEBUG"))
      if (line.rfind(prefix, 0) == 0)
        out.push_back(kiln::parseJson(line.substr(prefix.size())).value->asTable());
    return out;
  }
};

TEST_F(FacebooklikeSimulatorTest, AWholeRunPostsCommentsLikesAndEndsLoggedOut) {
  flow->go("NAG");
  run(5000);
  EXPECT_EQ(story(), plus(steps(7), {"success", "finish"}));
  EXPECT_FALSE(cFacebook::get()->loggedIn);
  EXPECT_EQ(cSettings::get("porpoise").asText(), "dummy FB user");
  // Reads the file itself, since cSettings::get would answer from memory even if nothing had been
  // written.
  EXPECT_NE(testing::readFile(documents() / "kiln_settings.json").find("dummy FB user"),
            std::string::npos);  // committed at once

  auto sent = posts();
  ASSERT_EQ(sent.size(), 4u);  // comment, like, wall post, like
  EXPECT_EQ(sent[0].get("message").asText(), "test wrote: NAG");
  EXPECT_TRUE(sent[1].empty());
  const AppGlobals& g = AppGlobals::get();
  kiln::Table wall = sent[2];
  // Six is the exact number of fields checked below, so an extra field in the wall post fails
  // here.
  EXPECT_EQ(wall.size(), 6u);
  EXPECT_EQ(wall.get("message").asText(), "I'm being nagged by the unbelievably funny VEXMAP APP");
  EXPECT_EQ(wall.get("link").asText(), g.Facebook_PAGE_URL);
  EXPECT_EQ(wall.get("name").asText(), "Quibbleton");
  EXPECT_EQ(wall.get("picture").asText(), g.Facebook_PICTURE_URL);
  EXPECT_EQ(wall.get("description").asText(),
            "dummy FB user posted a nag to Quibbleton. What do you think? Could you be funnier?");
  EXPECT_EQ(wall.get("caption").asText(), "dummy FB user posted a nag to Quibbleton");

  auto debug = messages("DEBUG");
  for (const char* path : {"cFacebook request me/permissions", "cFacebook request me",
                           "cFacebook post request  000000000000000_000000000000000/comments",
                           "cFacebook post request  test/likes", "cFacebook post request  me/feed"})
    EXPECT_NE(std::find(debug.begin(), debug.end(), path), debug.end()) << path;
  auto info = messages("INFO");
  for (const char* line : {"login OK", "facebook logout", "logout OK"})
    EXPECT_NE(std::find(info.begin(), info.end(), line), info.end()) << line;
}

TEST_F(FacebooklikeSimulatorTest, ARefusedPermissionFailsAtStepTwoAndStillLogsOut) {
  flow->simulatePermissionError = true;
  flow->go("NAG");
  run(5000);
  // The whole story is "step 1", "step 2", "error 2", "finish": unlike a failed wall post, a
  // refused permission still sends the finish event.
  EXPECT_EQ(story(), plus(steps(2), {"error 2", "finish"}));
  const kiln::Table* error = errorEvent();
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->get("reason").asText(), "permission");
  // The answer lists only "installed", so the missing publish_stream entry is what counts as the
  // refusal.
  EXPECT_EQ(kiln::toJson(error->get("response")), R"({"data":[{"installed":1}]})");
  EXPECT_FALSE(cFacebook::get()->loggedIn);
  auto errors = messages("ERROR");
  EXPECT_NE(std::find(errors.begin(), errors.end(), "no publish_stream permission"), errors.end());
  EXPECT_TRUE(posts().empty());
}

TEST_F(FacebooklikeSimulatorTest, AFailedWallPostEndsTheRunOpenAndTheNextRunLogsInAgain) {
  flow->simulateError = true;
  flow->go("NAG");
  run(10000);
  // No "finish" follows the error, and the client stays logged in; the second run below must start
  // from that state.
  EXPECT_EQ(story(), plus(steps(5), {"error 5"}));
  const kiln::Table* error = errorEvent();
  ASSERT_NE(error, nullptr);
  // Only the permission failure carries a "reason"; here the cause is in the response's error
  // table.
  EXPECT_FALSE(error->has("reason"));
  EXPECT_EQ(error->get("response")["error"]["message"].asText(), "(#506) Duplicate status message");
  EXPECT_EQ(error->get("response")["error"]["code"].asNumber(), 506);
  EXPECT_EQ(error->get("type").asText(), "request");  // the client's record, renamed
  EXPECT_TRUE(cFacebook::get()->loggedIn);

  // story() covers every recorded event, so the first run's must go before the second is compared.
  events.clear();
  flow->simulateError = false;
  flow->go("AGAIN");
  run(10000);
  EXPECT_EQ(story(), plus(steps(7), {"success", "finish"}));
  auto sent = posts();
  ASSERT_EQ(sent.size(), 3u + 4u);  // comment, like, failed wall post; then the whole run's four
  // The first run made three posts, at indexes 0 to 2, so index 3 is the second run's comment.
  EXPECT_EQ(sent[3].get("message").asText(), "test wrote: AGAIN");
}

TEST_F(FacebooklikeSimulatorTest, DetailsThatCannotBeSavedDoNotStopThePost) {
  // A folder where the settings file goes: every commit fails.
  std::filesystem::create_directories(documents() / "kiln_settings.json");
  flow->go("NAG");
  run(5000);
  EXPECT_EQ(story(), plus(steps(7), {"success", "finish"}));
  EXPECT_EQ(cSettings::get("porpoise").asText(), "dummy FB user");  // kept for the next commit
  auto errors = messages("ERROR");
  // Only the start of the line is compared, as the cause of the failed save follows it.
  EXPECT_NE(std::find_if(errors.begin(), errors.end(),
                         [](const std::string& line) {
                           return line.rfind("cFacebooklike: user details not saved: ", 0) == 0;
                         }),
            errors.end());
}

TEST_F(FacebooklikeSimulatorTest, TheFlowListensToItsClientOnce) {
  // start() has loaded the flow once already. A doubled listener would show as repeated steps or
  // events, which the exact comparison of the story catches.
  cFacebooklike::load();  // start-up's module list may load it again: no second registration
  flow->go("NAG");
  run(5000);
  EXPECT_EQ(story(), plus(steps(7), {"success", "finish"}));
}

}  // namespace
}  // namespace vexmap
