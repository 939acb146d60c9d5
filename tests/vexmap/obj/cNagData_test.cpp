/*
 * Writes small catalogues into the test's resources folder, loads them through cNagData::init and
 * checks the lookups, the random draws and the message of each refusal. The loaded catalogue is
 * state shared by the whole module and is accepted only once, so a test that loads several in turn
 * must call resetModules() and start the log again before each. Loading faults and early queries
 * are caught with thrown(), which gives their message as text, while a second init only logs an
 * error.
 */
#include "vexmap/obj/cNagData.h"

#include <gtest/gtest.h>

#include <set>

#include "app_fixture.h"
#include "vexmap/lib/cAnalytics.h"

namespace vexmap {
namespace {

using testing::AppTest;
using testing::thrown;
using testing::writeFile;

class NagDataTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    startLog(DEBUG__DEBUG);
  }
  // Replaces the file that the tests load as "nags.json"; it must be written before init is
  // called.
  void catalogue(const std::string& text) { writeFile(root / "resources" / "nags.json", text); }
};

// Three nags on two frames: first.mp3 and second.mp3 both claim frame 3. The "extra" key is there
// to show that data beyond the required keys stays in the loaded catalogue.
const char* kTwoOnOneFrame = R"({"folders": {"nags": "audio/nags/", "directions": "dir/"},
  "directions": [{"name": "left.mp3"}],
  "nags": [{"name": "first.mp3", "frame": 3, "text": "a"}, {"name": "second.mp3", "frame": 3},
           {"name": "other.mp3", "frame": 1}],
  "extra": "carried along"})";

TEST_F(NagDataTest, LoadsTheCatalogueAndTheLaterNagOwnsASharedFrame) {
  catalogue(kTwoOnOneFrame);
  cNagData::init("nags.json");
  ASSERT_TRUE(cNagData::initialised());
  EXPECT_EQ(cNagData::frame_nags().at(3).get("name").asText(), "second.mp3");
  EXPECT_EQ(cNagData::frame_nags().at(1).get("name").asText(), "other.mp3");
  // first.mp3 lost frame 3 to second.mp3 but remains in the list, so three nags are available on
  // two frames.
  EXPECT_EQ(cNagData::available_nags().size(), 3u);
  // The maps hold the catalogue's own records, not copies.
  EXPECT_EQ(kiln::Value(cNagData::frame_nags().at(1)), cNagData::data()["nags"].asList().at(2));
  EXPECT_EQ(cNagData::data()["extra"].asText(), "carried along");
  std::set<std::string> drawn;
  // With even draws, the chance that one given nag is missed 200 times is (2/3)^200, far below one
  // in a billion. The set also shows that first.mp3 can still be drawn without owning a frame.
  for (int i = 0; i < 200; ++i) drawn.insert(cNagData::getRandomNag().get("name").asText());
  EXPECT_EQ(drawn, (std::set<std::string>{"first.mp3", "second.mp3", "other.mp3"}));
}

TEST_F(NagDataTest, OneOfEachIsAlwaysDrawnAndPathsJoinWithNothingBetween) {
  catalogue(testing::kMinimalCatalogue);
  cNagData::init("nags.json");
  for (int i = 0; i < 5; ++i) {
    // The folder must bring its own closing slash: "audio/nags/" and "sheep.mp3" are simply put
    // together.
    EXPECT_EQ(cNagData::nagFolder() + cNagData::getRandomNag().get("name").asText(),
              "audio/nags/sheep.mp3");
    EXPECT_EQ(cNagData::directionFolder() + cNagData::getRandomDirection().get("name").asText(),
              "audio/directions/left.mp3");
  }
}

TEST_F(NagDataTest, ASecondInitIsRefusedAndChangesNothing) {
  catalogue(kTwoOnOneFrame);
  cNagData::init("nags.json");
  // This catalogue would load in a fresh run, so the refusal comes from the earlier init and not
  // from the file's content.
  writeFile(root / "resources" / "other.json", testing::kMinimalCatalogue);
  cNagData::init("other.json");
  EXPECT_EQ(messages("ERROR"), std::vector<std::string>{"nagdata previously initialised"});
  EXPECT_EQ(cNagData::available_nags().size(), 3u);
}

TEST_F(NagDataTest, QueriesBeforeLoadingStop) {
  // The unary plus turns each lambda into a plain function pointer, giving the three a common type
  // that the braced list can hold.
  for (auto query : {+[] { cNagData::nagFolder(); }, +[] { cNagData::getRandomNag(); },
                     +[] { cNagData::getRandomDirection(); }})
    EXPECT_EQ(thrown(query), "CNagData not initialised");
}

TEST_F(NagDataTest, ACatalogueThatCannotServeStopsStartUpNamingTheFileAndTheFault) {
  const std::string bad = "cNagData: bad catalogue nags.json: ";
  // Faults are reported in a fixed order: the case with a bad 'folders' also lacks both lists, yet
  // only the folder is named. Entries are counted from 1, so the frame "2", refused because it is
  // text, is reported as nags entry 2.
  struct Case {
    const char* text;  // nullptr: no file at all
    std::string message;
  } cases[] = {
      {nullptr, "cNagData couldnt load file: nags.json"},
      {"", "cJson: check for syntax errors in: file "},
      {"{\"folders\": {", "cJson: check for syntax errors in: file "},
      {"[1, 2]", bad + "it is not a JSON object"},
      {"42", bad + "it is not a JSON object"},
      {R"({"directions": [{"name": "a"}], "nags": [{"name": "b", "frame": 1}]})",
       bad + "it has no 'folders'"},
      {R"({"folders": {"nags": 1, "directions": "d/"}})", bad + "'folders' has no text 'nags'"},
      {R"({"folders": {"nags": "n/", "directions": "d/"}, "directions": [],
           "nags": [{"name": "b", "frame": 1}]})",
       bad + "'directions' is empty"},
      {R"({"folders": {"nags": "n/", "directions": "d/"}, "directions": [{"name": "a"}],
           "nags": []})",
       bad + "'nags' is empty"},
      {R"({"folders": {"nags": "n/", "directions": "d/"}, "directions": [{"name": "a"}],
           "nags": [{"name": "b", "frame": 1.5}]})",
       bad + "nags entry 1 (b) has no whole frame number from 1"},
      {R"({"folders": {"nags": "n/", "directions": "d/"}, "directions": [{"name": "a"}],
           "nags": [{"name": "b", "frame": 1}, {"name": "c", "frame": "2"}]})",
       bad + "nags entry 2 (c) has no whole frame number from 1"},
      {R"({"folders": {"nags": "n/", "directions": "d/"}, "directions": [{"file": "a"}],
           "nags": [{"name": "b", "frame": 1}]})",
       bad + "directions entry 1 has no name"},
  };
  for (const auto& c : cases) {
    resetModules();
    startLog(DEBUG__DEBUG);
    // The case without a file needs the previous case's catalogue gone; the others write their own
    // next.
    std::filesystem::remove(root / "resources" / "nags.json");
    if (c.text) catalogue(c.text);
    std::string message = thrown([] { cNagData::init("nags.json"); });
    // Compares only the start, because the syntax error messages go on after "file ".
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << (c.text ? c.text : "(no file)") << "\n"
                                               << message;
    // A failed load must leave the module uninitialised, not half filled.
    EXPECT_FALSE(cNagData::initialised());
  }
}

// A nag's frame is a whole number from 1 up to a billion: the ends load, one past each does not.
TEST_F(NagDataTest, FrameNumbersLoadAtTheirLimitsAndNotOnePast) {
  struct Case {
    const char* frame;
    bool loads;
  } cases[] = {{"1", true},   {"1000000000", true},  {"0", false},
               {"-1", false}, {"1000000001", false}, {"0.999", false}};
  for (const auto& c : cases) {
    resetModules();
    startLog(DEBUG__DEBUG);
    // The frame is pasted in as raw JSON text, so each limit reaches the parser exactly as
    // written. 0.999 would pass if it were rounded to 1, so it must be refused as it stands.
    catalogue(std::string(R"({"folders": {"nags": "n/", "directions": "d/"},
        "directions": [{"name": "a"}], "nags": [{"name": "b", "frame": )") +
              c.frame + "}]}");
    std::string message = thrown([] { cNagData::init("nags.json"); });
    EXPECT_EQ(cNagData::initialised(), c.loads) << c.frame << ": " << message;
    if (!c.loads) {
      // Searched anywhere in the message, since the file name and the entry come before these
      // words.
      EXPECT_NE(message.find("has no whole frame number from 1"), std::string::npos) << c.frame;
    }
  }
}

TEST_F(NagDataTest, EachNagPlayedIsReportedByName) {
  cAnalytics::init("ABCDEFGHIJ0123456789");
  // No catalogue is loaded here: the report takes the name from the record passed in, and the
  // frame does not appear in the text.
  cNagData::doAnalytics(kiln::Table{{"name", "sheep.mp3"}, {"frame", 5}});
  auto lines = trace.of("analytics");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].get("text").asText(), "playing Nag:sheep.mp3");
}

}  // namespace
}  // namespace vexmap
