// The social scene on the virtual clock: the nag written and posted on a device against a fake
// Graph server on 127.0.0.1, the default text refused, the hidden debug codes, the screen held
// still during a post, and the warnings of a failed post (simulated on the simulator).
#include "vexmap/scene/social.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "kiln/core/json.h"
#include "social_fixture.h"
#include "support/fake_graph_server.h"
#include "vexmap/lib/cSettings.h"
#include "vexmap/lib/utility.h"
#include "vexmap/obj/cFacebooklike.h"

namespace vexmap {
namespace {

using kiln::testing::FakeGraphServer;

const std::string kHonk = "Honk if you love nagging";

class SocialTest : public testing::SocialTest {
 protected:
  std::vector<std::string> analytics() const {
    std::vector<std::string> out;
    for (const auto& line : trace.of("analytics")) out.push_back(line.get("text").asText());
    return out;
  }
  bool logged(const std::string& analyticsText) const {
    auto all = analytics();
    return std::find(all.begin(), all.end(), analyticsText) != all.end();
  }
  kiln::Table savedSettings() const {
    auto parsed = kiln::parseJson(testing::readFile(documents() / "kiln_settings.json"));
    return parsed.value ? parsed.value->asTable() : kiln::Table();
  }
};

// On a device, against the fake Graph server; a login for devices waits for the player, and the
// virtual clock runs through its polls.
class SocialDeviceTest : public SocialTest {
 protected:
  void SetUp() override {
    SocialTest::SetUp();
    graph.intervalSeconds = 1;
    graph.pollsBeforeAnswer = 1;
  }
  void startDevice() {
    startOn(/*simulator=*/false, {{"Graph_BASE_URL", graph.baseUrl()}});
    // Short limits, so that a stalled reply fails soon.
    engine->net().setLimits({.connectTimeoutMs = 500, .totalTimeoutMs = 800});
  }
  std::size_t graphRequestsTraced() const {
    std::size_t n = 0;
    for (const auto& line : trace.of("http"))
      if (line.get("url").asText().rfind(graph.baseUrl(), 0) == 0) ++n;
    return n;
  }
  FakeGraphServer graph;
};

TEST_F(SocialDeviceTest, ANagTypedInIsPostedAndEndsInThanks) {
  startDevice();
  openSocial();
  editWithDone(kHonk);
  // The box opened empty: the prompt is not part of the nag.
  const std::string& nag = kHonk;
  EXPECT_EQ(social->text, nag);
  script("tap-id post\n");
  run(30000);

  auto shown = popupsShown();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), "thanks");
  EXPECT_EQ(shown, (std::vector<std::string>{"sending", "thanks"}));
  auto comments = graph.received(AppGlobals::get().Facebook_STORYID + "/comments");
  ASSERT_EQ(comments.size(), 1u);
  EXPECT_EQ(comments[0].param("message"), "nagged.driver wrote: " + nag);
  EXPECT_TRUE(logged("Facebook Success"));
  // The bubble went with the finish; the screen is free again once the thanks are closed.
  EXPECT_FALSE(social->bubble);
  EXPECT_EQ(trace.of("popup.close").front().get("kind").asText(), "sending");
  closePopup();
  EXPECT_FALSE(social->paused);
  script("tap-id nagField\nwait 100\nexpect-scene input\n");
}

TEST_F(SocialDeviceTest, TheDefaultTextIsNotPosted) {
  startDevice();
  openSocial();
  script("tap-id post\nwait 500\n");
  EXPECT_EQ(popupsShown(),
            std::vector<std::string>{std::string("warning: ") + cSocialScene::defaultRefusedText});
  EXPECT_TRUE(logged("Facebook default caption"));
  EXPECT_TRUE(graph.received().empty());
  EXPECT_EQ(graphRequestsTraced(), 0u);
  // Held until the warning is closed.
  EXPECT_TRUE(social->paused);
  closePopup();
  EXPECT_FALSE(social->paused);
}

TEST_F(SocialDeviceTest, TheDebugOnCodeTypedInTurnsTheLogUpAndSavesIt) {
  startDevice();
  openSocial();
  editWithDone("plum7");
  EXPECT_EQ(popupsShown(), std::vector<std::string>{"warning: turned on debug"});
  EXPECT_EQ(savedSettings().get("duckl").asNumber(), DEBUG__DEBUG);
  EXPECT_EQ(cDebug::level(), DEBUG__DEBUG);
  EXPECT_TRUE(cDebug::writeToFile());
  EXPECT_TRUE(logged("MAGIC text - debug on"));
}

// Each way a post fails ends in one of the two warnings, with the bubble gone and the screen
// usable again.
struct Failure {
  const char* name;
  std::function<void(FakeGraphServer&)> arrange;
  const char* warning;
  const char* analytics;
};

void PrintTo(const Failure& failure, std::ostream* out) {
  *out << failure.name;
}

class SocialFailureTest : public SocialDeviceTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(SocialFailureTest, AFailedPostWarnsAndFreesTheScreen) {
  const Failure& failure = GetParam();
  failure.arrange(graph);
  startDevice();
  openSocial();
  setNag(kHonk);
  script("tap-id post\n");
  double pressed = engine->now();
  // The login's polls take two seconds; a stalled reply fails within its time-out after them.
  run(5000);
  EXPECT_EQ(popupsShown(),
            (std::vector<std::string>{"sending", std::string("warning: ") + failure.warning}));
  auto warned = trace.of("popup.show").back().get("t").asNumber();
  EXPECT_LT(warned - pressed, 5000);
  EXPECT_TRUE(logged(failure.analytics));
  EXPECT_FALSE(social->bubble);
  EXPECT_FALSE(social->paused);
  closePopup();
  script("tap-id nagField\nwait 100\nexpect-scene input\n");
}

// The warning of a failed post belongs to the social screen: the back key, free again, leaves
// the screen and takes the warning with it, and the next screen is not veiled.
TEST_F(SocialDeviceTest, AWarningLeftOpenGoesWithTheScreenOnTheBackKey) {
  graph.publishGranted = false;
  startDevice();
  openSocial();
  setNag(kHonk);
  script("tap-id post\nwait 5000\n");
  ASSERT_EQ(popupsShown().back(), std::string("warning: ") + cSocialScene::noPermissionText);
  ASSERT_TRUE(engine->stage().findById("popup"));
  script("key back\nwait 100\nexpect-scene main\n");
  EXPECT_FALSE(engine->stage().findById("popup"));
  EXPECT_EQ(cPopup::layer()->numChildren(), 0u);
  EXPECT_EQ(trace.of("popup.close").size(), trace.of("popup.show").size());
  for (const auto& hit :
       engine->stage().hitList({utility::Screen().Centre.x, utility::Screen().Centre.y}))
    EXPECT_FALSE(std::dynamic_pointer_cast<cPopup>(hit));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, SocialFailureTest,
    ::testing::Values(
        Failure{"permissionRefused", [](FakeGraphServer& g) { g.publishGranted = false; },
                cSocialScene::noPermissionText, "Facebook no permission"},
        Failure{"refusedLogin",
                [](FakeGraphServer& g) { g.loginOutcome = FakeGraphServer::Login::Refuse; },
                cSocialScene::cancelledText, "Facebook login cancelled"},
        Failure{"expiredLogin",
                [](FakeGraphServer& g) { g.loginOutcome = FakeGraphServer::Login::Expire; },
                cSocialScene::failedText, "Facebook Error"},
        Failure{"duplicateStatus",
                [](FakeGraphServer& g) {
                  g.replace("POST", "me/feed",
                            FakeGraphServer::graphError("(#506) Duplicate status message"));
                },
                cSocialScene::failedText, "Facebook Error"},
        Failure{"stallingServer", [](FakeGraphServer& g) { g.stallOn("GET", "me"); },
                cSocialScene::failedText, "Facebook Error"}),
    [](const ::testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

// The simulator's answers come after 100 to 200 ms each.
class SocialSimulatorTest : public SocialTest {
 protected:
  void SetUp() override {
    SocialTest::SetUp();
    startOn(/*simulator=*/true);
    openSocial();
  }
};

TEST_F(SocialSimulatorTest, OnlyTheExactDefaultTextIsRefused) {
  for (std::string text : {"tap here to edit your nag", "Tap here to edit your Nag ", ""}) {
    SCOPED_TRACE(text);
    trace.lines.clear();
    setNag(text);
    social->onFbLikePress({});
    run(5000);
    EXPECT_EQ(popupsShown(), (std::vector<std::string>{"sending", "thanks"}));
    EXPECT_EQ(cFacebooklike::get()->comment, text);
    closePopup();
  }
}

// What is typed stays inside the field's frame, its padding clear on every side: a line as
// wide as the frame, words that wrap, more lines than fit, a word too long to break.
TEST_F(SocialSimulatorTest, TheNagStaysInsideItsFrame) {
  for (std::string text :
       {"\"Left at the cows then right\"", "Turn left at the big cows!",
        "Mind the sheep. Sheep! SHEEP! Mind the sheep!",
        "Left right left right left right left right left right left right left right left",
        "\"Recalculating...\"", "Supercalifragilisticexpialidocious"}) {
    SCOPED_TRACE(text);
    setNag(text);
    run(100);
    kiln::Bounds frame = social->field->decorGrp->contentBounds();
    double inset = cSocialScene::framePadding - 0.5;  // half a unit for the rasterised text
    ASSERT_FALSE(social->inputField->children().empty());
    for (const auto& line : social->inputField->children()) {
      kiln::Bounds b = line->contentBounds();
      if (b.empty()) continue;
      EXPECT_GE(b.xMin, frame.xMin + inset);
      EXPECT_GE(b.yMin, frame.yMin + inset);
      EXPECT_LE(b.yMax, frame.yMax - inset);
      // A single word wider than the frame stands alone and may not fit; any other line does.
      if (text.find(' ') != std::string::npos) {
        EXPECT_LE(b.xMax, frame.xMax - inset);
      }
    }
  }
}

TEST_F(SocialSimulatorTest, DuringAPostTheFieldBackAndKeysDoNothing) {
  setNag(kHonk);
  social->onFbLikePress({});
  run(50);
  ASSERT_TRUE(social->paused);
  EXPECT_TRUE(engine->key("back"));
  EXPECT_TRUE(social->onInputTap());
  social->onBackButtonPress({});
  script("tap-id nagField\ntap-id back\nwait 400\nexpect-scene social\n");
  social->onFbLikePress({});  // a second post would start a second run
  EXPECT_EQ(popupsShown(), std::vector<std::string>{"sending"});
  // Every dot gone by the end of the run, which frees the screen.
  run(5000);
  EXPECT_FALSE(social->paused);
  EXPECT_EQ(popupsShown(), (std::vector<std::string>{"sending", "thanks"}));
  EXPECT_EQ(trace.of("popup.close").size(), 1u);
  closePopup();
  script("key back\nexpect-scene soundboard\n");
}

TEST_F(SocialSimulatorTest, TheStepsTakeTheBubblesDots) {
  setNag(kHonk);
  social->onFbLikePress({});
  auto bubble = social->bubble;
  ASSERT_TRUE(bubble);
  std::size_t dots = bubble->dotRow->numChildren();
  run(5000);
  EXPECT_EQ(dots, static_cast<std::size_t>(cSending::dots));
  EXPECT_EQ(bubble->dotRow->numChildren(), 0u);
  EXPECT_TRUE(bubble->isRemoved());
}

// The codes act anywhere in the text, in any case; debug on wins over debug off. The saved file
// switch is the one that stood before the code, for debug on.
TEST_F(SocialSimulatorTest, TheHiddenCodesSwitchTheLog) {
  struct Case {
    const char* text;
    const char* warning;  // "" for none
    int level;
    bool savedFile;
  } cases[] = {
      {"plum7", cSocialScene::debugOnText, DEBUG__DEBUG, false},
      {"Honk if you PLUM7 me", cSocialScene::debugOnText, DEBUG__DEBUG, false},
      {"zzplUm7zz", cSocialScene::debugOnText, DEBUG__DEBUG, false},
      {"plum8 then plum7", cSocialScene::debugOnText, DEBUG__DEBUG, false},
      {"plum8", cSocialScene::debugOffText, DEBUG__ERROR, false},
      {"plum 7 plum9", "", DEBUG__INFO, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    trace.lines.clear();
    cDebug::setLevel(DEBUG__INFO);
    cDebug::setWriteToFile(false);
    cSettings::set(cDebug::levelKey, DEBUG__INFO);
    cSettings::commit();
    setNag(c.text);
    std::vector<std::string> expected;
    if (*c.warning) expected.push_back(std::string("warning: ") + c.warning);
    EXPECT_EQ(popupsShown(), expected);
    EXPECT_EQ(cDebug::level(), c.level);
    EXPECT_EQ(savedSettings().get("duckl").asNumber(), c.level);
    if (*c.warning) {
      EXPECT_EQ(savedSettings().get("duckwife").truthy(), c.savedFile);
    }
    // Debug on writes to the file from now on; debug off stops it.
    EXPECT_EQ(cDebug::writeToFile(), c.level == DEBUG__DEBUG);
  }
}

TEST_F(SocialSimulatorTest, ACodeLeftInTheTextActsOnEveryEntry) {
  setNag("plum8");
  // Its warning covers the field: the visit starts from the field's handler.
  social->onInputTap();
  script("wait 100\nexpect-scene input\nkey back\nwait 100\nexpect-scene social\n");
  cCards::gotoScene("soundboard");
  cCards::gotoScene("social");
  auto shown = popupsShown();
  EXPECT_EQ(shown, std::vector<std::string>(3, "warning: turned off debug"));
}

}  // namespace
}  // namespace vexmap
