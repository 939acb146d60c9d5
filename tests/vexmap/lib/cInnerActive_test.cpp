// The advert client over a stand-in network: the request it builds, what it reads from the
// reply, the client id it keeps, and the image it shows and takes away.
#include "vexmap/lib/cInnerActive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_fixture.h"
#include "vexmap/lib/cIaAdData.h"
#include "vexmap/lib/cSettings.h"
#include "vexmap/lib/cXml.h"
#include "vexmap/lib/utility.h"

namespace vexmap {
namespace {

namespace fs = std::filesystem;
using testing::AppTest;

// Builds a reply in which the three arguments go in as they stand, with no XML escaping, so a
// value holding markup changes the document itself. With no arguments it is a complete advert: a
// client id, a click address and an image address.
std::string reply(const std::string& cid = "C1", const std::string& url = "http://ads.test/go",
                  const std::string& image = "http://ads.test/a.png") {
  return "<?xml version=\"1.0\"?><tns:Response xmlns:tns=\"urn:x\"><tns:Client ID=\"" + cid +
         "\"/><tns:Ad><tns:Url>" + url + "</tns:Url><tns:Image>" + image +
         "</tns:Image></tns:Ad></tns:Response>";
}

// Fixture whose network hooks record what they are given and leave the answers to the test. The
// recording vectors belong to the fixture, and start() does not empty them, so index n is the nth
// request since the test began, even across a restart, unless the test clears them.
class InnerActiveTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // deliver() loads the picture by the bare name ad.png, so it has to be in the run's resources
    // before an image is delivered.
    testing::writeFile(root / "resources/ad.png",
                       testing::readFile(fs::path(VEXMAP_ASSETS_DIR) / "images/ads/house.png"));
    start(false);
  }
  // A new run (the simulator answer of the last engine goes with the last run's state).
  void start(bool simulator) {
    // The reset comes first: the base address and the hooks set below belong to the new run's
    // module state, and a reset after them would drop them.
    resetModules();
    makeEngine(simulator);
    cDebug::load();
    cDebug::setLevel(DEBUG__INFO);
    // Loading the debug log can already have read the settings, so they are loaded here just when
    // that has not happened.
    if (!cSettings::loaded()) cSettings::load();
    utility::load();
    cInnerActive::state().baseUrl = "http://ads.test/simpleM2M/";
    // The hook reads the fixture's field at the time of the call, so a test can change reachable
    // after start() and the next request sees it.
    cInnerActive::state().network.isNetReachable = [this] { return reachable; };
    // The server answers at once (a later turn makes no difference here; see the ad scene's
    // tests for a reply that takes its time).
    cInnerActive::state().network.get = [this](const std::string& url, const std::string& agent,
                                               cInnerActive::Network::Reply done) {
      urls.push_back(url);
      agents.push_back(agent);
      // With holdReplies set, the callback is parked and the test later calls held[n] with a body
      // of its own. Otherwise the body field is passed as it is at that moment, so a test sets it
      // before asking for the advert.
      if (holdReplies) {
        held.push_back(std::move(done));
      } else {
        done(body);
      }
    };
    // No download completes by itself. The ready callback waits in pending until deliver() calls
    // it, which lets a test finish downloads late, out of order or with a failure.
    cInnerActive::state().network.loadRemoteImage =
        [this](const std::string& url, const std::string& path, cInnerActive::ImageReady ready) {
          images.push_back(url);
          paths.push_back(path);
          pending.push_back(ready);
        };
    // Each start gets a fresh group, placed under the new engine's stage so that an image put into
    // it can be found by id and reached by a tap.
    group = std::make_shared<kiln::Group>();
    engine->stage().root()->insert(group);
  }
  // Completes download n: with the test picture, or with a null picture to stand for a download
  // that failed. An index that was not requested throws from at() and fails the test.
  void deliver(std::size_t n, bool ok = true) {
    pending.at(n)(ok ? kiln::loadPicture("ad.png") : nullptr);
  }
  // Returns the request from its question mark on, so tests can compare parameters without the
  // base address. An address without a question mark makes substr throw.
  std::string query(std::size_t n = 0) const { return urls.at(n).substr(urls.at(n).find('?')); }
  // Uses the client's own encoding, so the expected text matches whatever characters the device id
  // holds.
  std::string id() { return cInnerActive::encode(engine->device().deviceId()); }

  bool reachable = true;
  bool holdReplies = false;  // answered by the test, in the order it chooses
  std::vector<cInnerActive::Network::Reply> held;
  // An empty optional stands for a request that got no reply.
  std::optional<std::string> body = reply();
  std::vector<std::string> urls, agents, images, paths;
  std::vector<cInnerActive::ImageReady> pending;
  kiln::GroupRef group;
};

TEST_F(InnerActiveTest, TheRequestCarriesTheQueryInOrderTestOnlyOnTheSimulator) {
  struct Case {
    bool simulator;
    const char* test;
  } cases[] = {{false, ""}, {true, "&test=1"}};
  for (const auto& c : cases) {
    urls.clear();
    start(c.simulator);
    // The first pass stores C1 from its reply. Without clearing the key, the second pass would
    // send a cid parameter that the expected address does not have.
    cSettings::set(cInnerActive::cidKey, kiln::Value());
    cInnerActive::showFullScreenAd("Tovarin_vexmap_Android", group);
    ASSERT_EQ(urls.size(), 1u);
    // The whole address is compared, so order counts as well as content. On the simulator it ends
    // in &h=800&test=1&hid=...&fs=true, and elsewhere hid follows the height directly.
    EXPECT_EQ(urls[0], std::string("http://ads.test/simpleM2M/clientRequestAd?v=Sm2m-1.5.3"
                                   "&aid=Tovarin_vexmap_Android&w=480&h=800") +
                           c.test + "&hid=" + id() + "&fs=true")
        << c.simulator;
    EXPECT_EQ(agents[0], cInnerActive::forceUserAgent);
  }
}

TEST_F(InnerActiveTest, TheClientIdIsSentFromTheSecondRequestOnAndAfterARestart) {
  cInnerActive::showFullScreenAd("app", group);
  // Nothing is stored yet, so the first request goes out without the parameter. Its reply then
  // puts C1 into the settings, where the second request finds it.
  EXPECT_EQ(query(0).find("&cid="), std::string::npos);
  EXPECT_EQ(cSettings::get(cInnerActive::cidKey).asText(), "C1");
  cInnerActive::showFullScreenAd("app", group);
  EXPECT_NE(query(1).find("&cid=C1&hid="), std::string::npos);
  // A new run reads the settings file again.
  resetModules();
  start(false);
  cInnerActive::showFullScreenAd("app", group);
  // Index 2 is the first request after the restart, because the list of addresses outlives the
  // module reset. The id can then come just from the settings file, which shows that it was saved
  // as well as kept in memory.
  EXPECT_NE(query(2).find("&cid=C1&hid="), std::string::npos);
}

TEST_F(InnerActiveTest, AHostileClientIdStaysOneValueInTheNextRequest) {
  // The ampersand stands unescaped in the attribute. It starts no known entity, so the parser is
  // expected to hand it on as plain text.
  body = reply("x&aid=evil#/../?q= %");
  cInnerActive::showFullScreenAd("app", group);
  cInnerActive::showFullScreenAd("app", group);
  // Worked through: & becomes %26, = becomes %3D, # becomes %23, / becomes %2F, ? becomes %3F, the
  // space %20 and % itself %25, while dots stay. Were the ampersand left bare, the id would add a
  // second aid parameter.
  EXPECT_NE(query(1).find("&cid=x%26aid%3Devil%23%2F..%2F%3Fq%3D%20%25&hid="), std::string::npos)
      << query(1);
  EXPECT_NE(query(1).find("?v=Sm2m-1.5.3&aid=app&"), std::string::npos);
}

TEST_F(InnerActiveTest, AClientWithoutItsIdForgetsTheStoredOneAndNoClientKeepsIt) {
  cSettings::set(cInnerActive::cidKey, "old");
  // This reply has no client element, which says nothing about the id, so the stored one stays.
  body =
      "<tns:R><tns:Url>http://a.test/</tns:Url><tns:Image>http://a.test/i.png</tns:Image></tns:R>";
  cInnerActive::showFullScreenAd("app", group);
  EXPECT_EQ(cSettings::get(cInnerActive::cidKey).asText(), "old");
  // Here the client element is present but has no ID attribute. That clears the stored id, and the
  // request after it goes out without a cid parameter.
  body =
      "<tns:R><tns:Client/><tns:Url>http://a.test/</tns:Url><tns:Image>http://a.test/i.png"
      "</tns:Image></tns:R>";
  cInnerActive::showFullScreenAd("app", group);
  EXPECT_TRUE(cSettings::get(cInnerActive::cidKey).isNil());
  cInnerActive::showFullScreenAd("app", group);
  EXPECT_EQ(query(2).find("&cid="), std::string::npos);
}

TEST_F(InnerActiveTest, NamesAreMatchedWithoutRegardToCase) {
  // Element names come in upper, lower and mixed case and the attribute is a lower-case id. Each
  // closing tag still repeats the spelling of its opening tag, since XML itself is case-sensitive.
  body =
      "<TNS:RESPONSE><tns:client id=\"low\"/><TNS:URL>http://a.test/x</TNS:URL>"
      "<Tns:Image>http://a.test/i.png</Tns:Image></TNS:RESPONSE>";
  cInnerActive::showFullScreenAd("app", group);
  ASSERT_TRUE(cInnerActive::state().adData);
  EXPECT_EQ(cInnerActive::state().adData->clickUrl, "http://a.test/x");
  EXPECT_EQ(images, std::vector<std::string>{"http://a.test/i.png"});
  EXPECT_EQ(cSettings::get(cInnerActive::cidKey).asText(), "low");
}

TEST_F(InnerActiveTest, NoNetworkNoReplyOrABadReplyShowsNothingAndSaysWhy) {
  // Each row gives the number of requests expected: 0 when the network is unreachable, because
  // that is asked before anything is sent, and 1 when the reply is what fails. The last row has
  // both addresses, but the image is not on the web, so it is refused before any download.
  struct Case {
    bool reachable;
    std::optional<std::string> body;
    std::size_t requests;
    const char* logged;
  } cases[] = {
      {false, reply(), 0, "not displaying ads - net unreachable"},
      {true, std::nullopt, 1, "no ad returned"},
      {true, "<tns:Url>http://a.test/</tns:Url><oops", 1, "no ad returned"},
      {true, "<r><tns:Url>http://a.test/</tns:Url></r>", 1,
       "advert reply without tns:Url or tns:Image: no advert"},
      {true, "<r><tns:Image>http://a.test/i.png</tns:Image></r>", 1,
       "advert reply without tns:Url or tns:Image: no advert"},
      {true, reply("C", "http://a.test/", "file:///etc/passwd"), 1,
       "advert image address refused (not http or https): file:///etc/passwd"},
  };
  for (const auto& c : cases) {
    urls.clear();
    images.clear();
    // Two rows expect the same message, so lines left from the row before could make the next one
    // pass by mistake.
    trace.lines.clear();
    reachable = c.reachable;
    body = c.body;
    cInnerActive::showFullScreenAd("app", group);
    EXPECT_EQ(urls.size(), c.requests) << c.logged;
    EXPECT_TRUE(images.empty()) << c.logged;
    EXPECT_EQ(group->numChildren(), 0u);
    // The messages of three levels are pooled because the rows check the exact text and not the
    // level it was logged at.
    std::vector<std::string> all;
    for (const char* level : {"INFO", "WARN", "ERROR"})
      for (auto& m : messages(level)) all.push_back(m);
    EXPECT_NE(std::find(all.begin(), all.end(), c.logged), all.end()) << c.logged;
  }
}

TEST_F(InnerActiveTest, TheImageIsCentredInTheGroupAndOnlyTheNewestDownloadIsShown) {
  cInnerActive::showFullScreenAd("app", group);
  cInnerActive::showFullScreenAd("app", group);
  // Both replies came at once, so two downloads are under way before either picture arrives.
  ASSERT_EQ(pending.size(), 2u);
  EXPECT_EQ(paths[0], (documents() / "adfile").string());
  deliver(1);
  deliver(0);  // the older one, late: dropped
  ASSERT_EQ(group->numChildren(), 1u);
  auto shown = engine->stage().findById("advert");
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown, cInnerActive::state().fullScreenAd);
  // The request gave the screen as 480 by 800, so the centre is at 240, 400.
  EXPECT_DOUBLE_EQ(shown->x(), 240);
  EXPECT_DOUBLE_EQ(shown->y(), 400);
  EXPECT_EQ(trace.of("ad.show").size(), 1u);
  // Two downloads that complete in turn: the second replaces the first.
  cInnerActive::showFullScreenAd("app", group);
  deliver(2);
  EXPECT_EQ(group->numChildren(), 1u);
  EXPECT_NE(engine->stage().findById("advert"), shown);
}

// A reply to an older request that comes after the newer one's is not taken for the current
// advert: its image is never fetched.
TEST_F(InnerActiveTest, AReplyToAnOlderRequestComingLateIsDropped) {
  holdReplies = true;
  cInnerActive::showFullScreenAd("app", group);
  cInnerActive::showFullScreenAd("app", group);
  ASSERT_EQ(held.size(), 2u);
  // The newer request is answered first and the older one after it, the reverse of the order in
  // which they were sent.
  held[1](reply("C2", "http://ads.test/new", "http://ads.test/new.png"));
  held[0](reply("C1", "http://ads.test/old", "http://ads.test/old.png"));
  EXPECT_EQ(images, std::vector<std::string>{"http://ads.test/new.png"});
  ASSERT_TRUE(cInnerActive::state().adData);
  EXPECT_EQ(cInnerActive::state().adData->imageUrl, "http://ads.test/new.png");
}

TEST_F(InnerActiveTest, AFailedDownloadShowsNothing) {
  cInnerActive::showFullScreenAd("app", group);
  // A null picture must leave no child in the group and no advert in the state.
  deliver(0, false);
  EXPECT_EQ(group->numChildren(), 0u);
  EXPECT_FALSE(cInnerActive::state().fullScreenAd);
}

TEST_F(InnerActiveTest, ATapOpensOnlyAWebAddress) {
  struct Case {
    const char* click;
    bool refused;
  } cases[] = {{"https://a.test/buy", false}, {"file:///etc/passwd", true}};
  for (const auto& c : cases) {
    trace.lines.clear();
    body = reply("C", c.click);
    cInnerActive::showFullScreenAd("app", group);
    // The list grows with each pass, so the last entry is the download of this pass.
    deliver(pending.size() - 1);
    // The image is centred at 240, 400, so a tap there lands on it.
    engine->tap(240, 400);
    auto opened = trace.of("browser");
    // A refused address is traced too, so both rows expect one entry and differ in its refused
    // field. That field need not be there for an accepted address, hence the isBool() test before
    // the value is read.
    ASSERT_EQ(opened.size(), 1u) << c.click;
    EXPECT_EQ(opened[0].get("url").asText(), c.click);
    EXPECT_EQ(opened[0].get("refused").isBool() && opened[0].get("refused").asBool(), c.refused);
  }
}

TEST_F(InnerActiveTest, HideTakesTheImageAwayAndWithNothingShownDoesNothing) {
  cInnerActive::hide();
  // The trace is written just when an image was really taken away: none for this call, one after
  // the image was shown and hidden, and still one after a further hide().
  EXPECT_TRUE(trace.of("ad.hide").empty());
  cInnerActive::showFullScreenAd("app", group);
  deliver(0);
  cInnerActive::hide();
  EXPECT_EQ(group->numChildren(), 0u);
  EXPECT_FALSE(engine->stage().findById("advert"));
  EXPECT_EQ(trace.of("ad.hide").size(), 1u);
  cInnerActive::hide();
  EXPECT_EQ(trace.of("ad.hide").size(), 1u);
}

TEST(XmlReader, FindNodeSearchesDepthFirstInDocumentOrderAndRequiredThrows) {
  RunState run;  // the debug log it writes to
  auto doc = cXml::parse("<a><b><c n='1'/></b><c n='2'/></a>");
  ASSERT_TRUE(doc);
  pugi::xml_node root = doc->document_element();
  // The c inside b comes earlier in the document than the c directly under a, so depth first gives
  // 1 where a search level by level would give 2. The capitals in the names asked for do not
  // matter.
  EXPECT_EQ(cXml::getNodeAttr("N", cXml::findNode("C", root, true, false)), "1");
  EXPECT_FALSE(cXml::findNode("c", root, false, false));  // not recursive: the start alone
  EXPECT_EQ(cXml::findNode("A", root, false, false), root);
  EXPECT_FALSE(cXml::getNodeAttr("m", root));
  // The last argument makes a missing element an error, and the message names the element that was
  // sought.
  EXPECT_NE(testing::thrown([&] { cXml::findNode("zz", root, true, true); }).find("zz"),
            std::string::npos);
  // Deep nesting is searched without recursion.
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<d>";
  deep += "<tns:Url>x</tns:Url>";
  for (int i = 0; i < 100000; ++i) deep += "</d>";
  auto nested = cXml::parse(deep);
  ASSERT_TRUE(nested);
  EXPECT_EQ(cXml::text(cXml::findNode("tns:url", nested->document_element(), true, false)), "x");
  std::string error;
  // Mismatched tags give no document, and the optional second argument receives a text with the
  // position of the error.
  EXPECT_FALSE(cXml::parse("<a><b></a>", &error));
  EXPECT_NE(error.find("offset"), std::string::npos);
}

TEST(XmlReader, EntitiesInTextAreDecoded) {
  RunState run;  // the debug log it writes to
  auto ad = cIaAdData::fromReply(
      "<r><tns:Url>http://a.test/?x=1&amp;y=2</tns:Url><tns:Image>i</tns:Image></r>");
  ASSERT_TRUE(ad);
  EXPECT_EQ(ad->clickUrl, "http://a.test/?x=1&y=2");
  // The image address is just the letter i and the reply still counts as an advert. Reading a
  // reply tests that the parts are there; whether the address may be fetched is decided later.
  EXPECT_TRUE(ad->hasAdvert);
  EXPECT_FALSE(ad->hasClient);
}

}  // namespace
}  // namespace vexmap
