// The soundboard on the virtual clock, over the app's own assets: on the development start path
// (where it is the first screen, and back leads to main) and reached from the main screen.
#include "vexmap/scene/soundboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "kiln/audio/sound_file.h"
#include "kiln/backend/headless/headless_backend.h"
#include "kiln/script/script.h"
#include "startup_fixture.h"
#include "vexmap/lib/cAds.h"
#include "vexmap/obj/cCaptions.h"
#include "vexmap/obj/cNagData.h"
#include "vexmap/obj/cNaggerSounds.h"

namespace vexmap {
namespace {

constexpr double kMainAt = 7000;  // the splash hands over without a touch

class SoundboardTest : public testing::StartupTest {
 protected:
  void SetUp() override {
    testing::StartupTest::SetUp();
    linkAppAssets();
  }

  // Starts the app on a screen of its own size, as `vexmap --headless --size WxH` would.
  void startOn(bool simulator, double width = 480, double height = 800) {
    makeEngine(simulator, width, height);
    Options options = testing::offlineOptions();
    options.headless = true;
    options.simulator = simulator;
    ASSERT_TRUE(startApp(*engine, options, &error)) << error;
    board = std::dynamic_pointer_cast<cSoundboardScene>(cCards::getScene("soundboard"));
    ASSERT_TRUE(board);
  }
  // The device path, through the main screen's options to the soundboard.
  void startFromMain(double width = 480, double height = 800) {
    startOn(/*simulator=*/false, width, height);
    runTo(kMainAt);
    script("tap-id hoodRelease\nwait 2000\ntap-id optSounds\nwait 400\nexpect-scene soundboard\n");
  }
  void run(double ms) { engine->loop().runFor(ms); }

  // Lines of one trace kind from `since` on.
  std::vector<kiln::Table> since(const char* ev, double t) const {
    std::vector<kiln::Table> out;
    for (const auto& line : trace.of(ev))
      if (line.get("t").asNumber() >= t) out.push_back(line);
    return out;
  }
  std::vector<std::string> nagsPlayed(double t = 0) const {
    std::vector<std::string> out;
    for (const auto& line : since("sound.play", t))
      if (line.get("file").asText().rfind("audio/nags/", 0) == 0)
        out.push_back(line.get("file").asText());
    return out;
  }
  std::size_t nagsEnded() const {
    std::size_t n = 0;
    for (const auto& line : trace.of("sound.end"))
      if (line.get("file").asText().rfind("audio/nags/", 0) == 0) ++n;
    return n;
  }
  // Long enough for the longest nag in the catalogue to end and its tile to settle.
  double pastAnyNag() const {
    double longest = 0;
    for (const auto& nag : cNagData::frame_nags()) {
      std::string why;
      auto clip = kiln::probeSound(
          (root / "resources" / (cNagData::nagFolder() + nag.second.get("name").asText())).string(),
          &why);
      EXPECT_TRUE(clip) << why;
      if (clip) longest = std::max(longest, clip->durationMs);
    }
    return longest + 1000;
  }
  static std::string clipOf(int tile) {
    return cNagData::nagFolder() + cNagData::frame_nags().at(tile).get("name").asText();
  }
  // A tile that shows now with its centre in the window, found as a script finds it.
  kiln::DisplayObjectRef shownTile() const {
    for (int n = 1; n <= cSoundboardScene::tileCount; ++n) {
      auto tile = engine->stage().findById("tile" + std::to_string(n));
      if (!tile) continue;
      double y = tile->contentBounds().centre().y;
      if (y > 0 && y < board->scroller->itemGroupHeight) return tile;
    }
    return nullptr;
  }
  void tapShownTile() {
    auto tile = shownTile();
    ASSERT_TRUE(tile) << "no tile shows";
    script("tap-id " + tile->id() + "\n");
  }
  // The rows of the list in the order they were added (the spacers left out).
  std::vector<kiln::GroupRef> rows() const {
    std::vector<kiln::GroupRef> out;
    for (const auto& child : board->scroller->oContentGroup->children())
      if (auto row = std::dynamic_pointer_cast<kiln::Group>(child)) out.push_back(row);
    return out;
  }

  std::shared_ptr<cSoundboardScene> board;
};

TEST(SoundboardLayout, ColumnsComeFromTheScreenWidthAndANarrowScreenGetsOneScaledColumn) {
  struct Case {
    double width;
    int columns;
    double scale;
  } cases[] = {{480, 3, 1}, {450, 3, 1},          {449, 2, 1},  {320, 2, 1},
               {190, 1, 1}, {189, 1, 189 / 190.}, {95, 1, 0.5}, {1080, 7, 1}};
  for (const auto& c : cases) {
    auto layout = cSoundboardScene::layoutFor(c.width);
    EXPECT_EQ(layout.columns, c.columns) << c.width;
    EXPECT_DOUBLE_EQ(layout.scale, c.scale) << c.width;
  }
}

// The tiles' pictures are drawn 100 units square from the drawings in assets-src/signs/funny:
// lettering set at 15 units or more stands about 12 px tall on a 480-wide screen, and anything
// smaller cannot be read on a phone.
TEST(SoundboardTiles, EveryLabelOnATileIsSetLargeEnoughToRead) {
  constexpr double kSmallestReadable = 15;
  const std::filesystem::path drawings =
      std::filesystem::path(VEXMAP_ASSETS_DIR) / ".." / "assets-src" / "signs" / "funny";
  const std::regex size(R"re(font-size="([0-9.]+)")re");
  std::size_t files = 0, labels = 0;
  for (const auto& entry : std::filesystem::directory_iterator(drawings)) {
    if (entry.path().extension() != ".svgf") continue;
    ++files;
    std::string text = testing::readFile(entry.path());
    for (std::sregex_iterator m(text.begin(), text.end(), size), end; m != end; ++m, ++labels)
      EXPECT_GE(std::stod((*m)[1]), kSmallestReadable) << entry.path().filename();
  }
  EXPECT_EQ(files, std::size_t(cSoundboardScene::tileCount));
  EXPECT_GT(labels, 0u);
}

// Every width: all 28 tiles in rows of the width's columns, in order, each row on the screen.
TEST_F(SoundboardTest, TheGridFillsRowsOfColumnsInTileOrderAndEveryRowFitsTheScreen) {
  struct Case {
    double width;
    std::size_t columns, rows;
  } cases[] = {{150, 1, 28}, {190, 1, 28}, {320, 2, 14}, {480, 3, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE("width " + std::to_string(c.width));
    resetModules();
    startOn(/*simulator=*/true, c.width, 800);
    auto grid = rows();
    ASSERT_EQ(grid.size(), c.rows);
    int next = 1;
    for (const auto& row : grid) {
      std::size_t expected =
          std::min<std::size_t>(c.columns, cSoundboardScene::tileCount - (next - 1));
      ASSERT_EQ(row->numChildren(), expected);
      for (const auto& tile : row->children())
        EXPECT_EQ(tile->id(), "tile" + std::to_string(next++));
      kiln::Bounds box = row->contentBounds();
      EXPECT_GE(box.xMin, 0);
      EXPECT_LE(box.xMax, c.width);
      EXPECT_NEAR((box.xMin + box.xMax) / 2, c.width / 2, 0.5);  // centred
    }
    EXPECT_EQ(next, cSoundboardScene::tileCount + 1);
    EXPECT_TRUE(shownTile());
  }
}

// The analytics wrapper stands aside on the development path: the report is made on a device.
TEST_F(SoundboardTest, TapIdTile1PlaysTile1sNagAndReportsItOnADevice) {
  for (bool simulator : {true, false}) {
    SCOPED_TRACE(simulator ? "development path" : "device path");
    resetModules();
    if (simulator) {
      startOn(true);
    } else {
      startFromMain();
    }
    double tapped = engine->now();
    script("expect-scene soundboard\ntap-id tile1\nwait " + std::to_string(int(pastAnyNag())) +
           "\n");
    std::string report = "playing Nag:" + cNagData::frame_nags().at(1).get("name").asText();
    std::vector<std::string> reports;
    for (const auto& line : since("analytics", tapped))
      if (line.get("text").asText().rfind("playing Nag:", 0) == 0)
        reports.push_back(line.get("text").asText());
    EXPECT_EQ(reports, simulator ? std::vector<std::string>{} : std::vector<std::string>{report});
    EXPECT_EQ(nagsPlayed(tapped), std::vector<std::string>{clipOf(1)});
    EXPECT_EQ(nagsEnded(), 1u);
  }
}

TEST_F(SoundboardTest, DuringANagTheListStandsStillTheTileSwellsAndOtherTapsAreIgnoredUncounted) {
  startOn(/*simulator=*/true);
  auto tile = shownTile();
  ASSERT_TRUE(tile);
  script("tap-id " + tile->id() + "\nwait 250\n");
  EXPECT_TRUE(board->inTap);
  EXPECT_FALSE(board->scroller->enabled);
  EXPECT_DOUBLE_EQ(tile->xScale(), 2);
  EXPECT_DOUBLE_EQ(tile->rotation(), 45);
  double y = tile->localToContent({0, 0}).y;
  tapShownTile();
  tapShownTile();  // a third accepted tap would go to the advert screen
  run(1000);
  EXPECT_EQ(tile->localToContent({0, 0}).y, y);
  EXPECT_EQ(nagsPlayed().size(), 1u);
  EXPECT_EQ(cCards::getCurrentSceneName(), "soundboard");

  run(pastAnyNag());  // the nag ends; the tile settles and the list moves on from where it stood
  EXPECT_FALSE(board->inTap);
  EXPECT_TRUE(board->scroller->enabled);
  EXPECT_DOUBLE_EQ(tile->xScale(), 1);
  EXPECT_DOUBLE_EQ(tile->rotation(), 0);
  EXPECT_DOUBLE_EQ(tile->alpha(), 1);
  EXPECT_LT(tile->localToContent({0, 0}).y, y);
  EXPECT_GT(tile->localToContent({0, 0}).y, y - 40 * 4);

  tapShownTile();  // the second question: it plays
  run(pastAnyNag());
  EXPECT_EQ(nagsPlayed().size(), 2u);
  tapShownTile();  // the third: the advert screen, and nothing plays
  run(pastAnyNag());
  EXPECT_EQ(cCards::getCurrentSceneName(), "ad");
  EXPECT_EQ(nagsPlayed().size(), 2u);
}

// STOP and the space key end the nag at once: its sound stops at that moment, its caption goes,
// the tile is back at rest, and the board takes the next tap (which plays) straight away. With
// nothing playing they do nothing, and space never leaves the screen as other keys do.
TEST_F(SoundboardTest, StopOrSpaceEndsTheNagAtOnceAndFreesTheBoard) {
  for (const char* stop : {"tap-id stop", "key space"}) {
    SCOPED_TRACE(stop);
    resetModules();
    startOn(/*simulator=*/true);
    cCaptions::setEnabled(true);
    script(std::string(stop) + "\n");
    EXPECT_EQ(cCards::getCurrentSceneName(), "soundboard");
    EXPECT_TRUE(trace.of("sound.stop").empty()) << "nothing played";
    auto tile = shownTile();
    ASSERT_TRUE(tile);
    script("tap-id " + tile->id() + "\nwait 400\n");
    ASSERT_TRUE(board->inTap);
    ASSERT_EQ(since("caption.show", 0).size(), 1u);
    double stopped = engine->now();
    script(std::string(stop) + "\n");
    ASSERT_EQ(trace.of("sound.stop").size(), 1u);
    EXPECT_EQ(trace.of("sound.stop")[0].get("t").asNumber(), stopped);
    EXPECT_EQ(trace.of("sound.stop")[0].get("file").asText(), nagsPlayed()[0]);
    ASSERT_EQ(since("caption.hide", 0).size(), 1u);
    EXPECT_EQ(since("caption.hide", 0)[0].get("t").asNumber(), stopped);
    EXPECT_FALSE(board->inTap);
    EXPECT_TRUE(board->scroller->enabled);
    EXPECT_DOUBLE_EQ(tile->xScale(), 1);
    EXPECT_DOUBLE_EQ(tile->rotation(), 0);
    EXPECT_DOUBLE_EQ(tile->alpha(), 1);
    run(1000);  // no tween left over brings the swell back
    EXPECT_DOUBLE_EQ(tile->xScale(), 1);
    EXPECT_EQ(cCards::getCurrentSceneName(), "soundboard");
    tapShownTile();
    run(400);
    EXPECT_EQ(nagsPlayed().size(), 2u) << "the next tap plays at once";
  }
}

// STOP, Back and the sound switch share the bottom band, each whole inside it and none over
// another, at every screen size.
TEST_F(SoundboardTest, TheBandsControlsStandApartInsideTheBand) {
  struct Case {
    double w, h;
  } cases[] = {{480, 800}, {320, 800}, {800, 480}, {1080, 1920}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.w)) + "x" + std::to_string(int(c.h)));
    resetModules();
    startOn(/*simulator=*/true, c.w, c.h);
    double bandTop = board->scroller->itemGroupHeight;
    std::vector<kiln::Bounds> boxes;
    for (const char* id : {"stop", "back", "mute"}) {
      auto object = engine->stage().findById(id);
      ASSERT_TRUE(object) << id;
      kiln::Bounds b = object->contentBounds();
      const cScreen& screen = utility::Screen();
      EXPECT_GE(b.yMin, bandTop) << id;
      EXPECT_LE(b.yMax, screen.y + screen.h) << id;
      EXPECT_GE(b.xMin, screen.x) << id;
      EXPECT_LE(b.xMax, screen.x + screen.w) << id;
      for (const auto& other : boxes) EXPECT_LE(other.xMax, b.xMin) << id;
      boxes.push_back(b);
    }
  }
}

// The caption strip stands in the half of the list the tapped tile is not in, clear of the tile
// at its fullest swell and of the bottom band.
TEST_F(SoundboardTest, TheCaptionStaysClearOfTheTileBeingPlayed) {
  startOn(/*simulator=*/true);
  cCaptions::setEnabled(true);
  std::size_t high = 0, low = 0;
  for (int n = 1; n <= cSoundboardScene::tileCount; ++n) {
    auto tile = engine->stage().findById("tile" + std::to_string(n));
    if (!tile) continue;
    kiln::Bounds at = tile->contentBounds();
    if (at.yMin < 0 || at.yMax > board->scroller->itemGroupHeight) continue;
    SCOPED_TRACE(tile->id());
    cAds::state().adEvents = 0;  // no advert break comes between the taps
    script("tap-id " + tile->id() + "\nwait 300\n");
    ASSERT_TRUE(board->inTap);
    // Twice the tile, about its middle: its fullest swell.
    double middle = (at.yMin + at.yMax) / 2;
    double swellTop = middle - cSoundboardScene::tileSize;
    double swellBottom = middle + cSoundboardScene::tileSize;
    kiln::Bounds strip = board->caption->contentBounds();
    EXPECT_TRUE(strip.yMax <= swellTop || swellBottom <= strip.yMin);
    EXPECT_GE(strip.yMin, 0);
    EXPECT_LE(strip.yMax, board->scroller->itemGroupHeight);
    script("key space\n");
    ++(middle < board->scroller->itemGroupHeight / 2 ? high : low);
  }
  EXPECT_GT(high, 0u);
  EXPECT_GT(low, 0u);
}

// A moving list changes the picture at every step; a list that stands still during a nag, once
// the tile has swollen, leaves nothing to draw.
TEST_F(SoundboardTest, TheListIsDrawnWhileItMovesAndNotWhileItStandsStill) {
  startOn(/*simulator=*/true);
  auto moving = kiln::displayRevision();
  run(40);
  EXPECT_NE(kiln::displayRevision(), moving);
  auto tile = shownTile();
  ASSERT_TRUE(tile);
  script("tap-id " + tile->id() + "\nwait 400\n");  // the tile's first two steps are over
  auto still = kiln::displayRevision();
  run(1000);
  EXPECT_EQ(kiln::displayRevision(), still);
}

// The main screen's nag plays on behind the advert break and the options: no tile joins it.
TEST_F(SoundboardTest, WhileTheMainScreensNagPlaysATapIsIgnoredAndNotCounted) {
  startOn(/*simulator=*/true);
  cNaggerSounds::get()->playing = true;
  tapShownTile();
  tapShownTile();
  tapShownTile();
  run(300);
  EXPECT_TRUE(nagsPlayed().empty());
  EXPECT_EQ(cAds::state().adEvents, 0);
  cNaggerSounds::get()->playing = false;
  tapShownTile();
  run(300);
  EXPECT_EQ(nagsPlayed().size(), 1u);
}

TEST_F(SoundboardTest, TheMainScreensNagsCountTowardsTheAdvertOnTheThirdQuestion) {
  startOn(/*simulator=*/false);
  runTo(kMainAt);
  script("tap-id nagButton\nwait 15000\n");  // the first question
  script("tap-id hoodRelease\nwait 2000\ntap-id optSounds\nwait 400\nexpect-scene soundboard\n");
  double entered = engine->now();
  tapShownTile();  // the second
  run(pastAnyNag());
  EXPECT_EQ(nagsPlayed(entered).size(), 1u);
  tapShownTile();  // the third
  run(pastAnyNag());
  EXPECT_EQ(cCards::getCurrentSceneName(), "ad");
  EXPECT_EQ(nagsPlayed(entered).size(), 1u);
  // Back from the advert: the soundboard was left, so it is built afresh.
  ASSERT_TRUE(cCards::goBack());
  EXPECT_EQ(cCards::getCurrentSceneName(), "soundboard");
  EXPECT_FALSE(board->inTap);
  EXPECT_TRUE(board->scroller->enabled);
}

TEST_F(SoundboardTest, BackDuringANagLeavesAndSilencesItTheBackKeyLeavesItPlaying) {
  struct Case {
    const char* how;
    const char* ends;  // the trace line that ends the nag
  } cases[] = {{"tap-id back\nwait 400\n", "sound.stop"}, {"key back\n", "sound.end"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    resetModules();
    startFromMain();
    tapShownTile();
    run(300);
    double left = engine->now();
    script(c.how);
    EXPECT_EQ(cCards::getCurrentSceneName(), "main");
    EXPECT_FALSE(board->view);  // purged
    run(pastAnyNag());
    auto nag = nagsPlayed();
    ASSERT_EQ(nag.size(), 1u);
    auto ended = since(c.ends, left);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].get("file").asText(), nag[0]);
    if (std::string(c.ends) == "sound.stop") {
      EXPECT_LT(ended[0].get("t").asNumber(), left + 400);
    }
    EXPECT_FALSE(board->inTap);
    EXPECT_FALSE(board->scroller);
  }
}

// On the development start path the soundboard is the first screen, with nothing to go back
// to: back leads to the main screen all the same, and treats the nag as a back from main does.
TEST_F(SoundboardTest, OnTheFirstScreenBackGoesToMainSilencingTheNagTheBackKeyLeavesItPlaying) {
  struct Case {
    const char* how;
    const char* ends;  // the trace line that ends the nag
  } cases[] = {{"tap-id back\nwait 400\n", "sound.stop"}, {"key back\n", "sound.end"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    resetModules();
    startOn(/*simulator=*/true);
    tapShownTile();
    run(300);
    double left = engine->now();
    script(c.how);
    EXPECT_EQ(cCards::getCurrentSceneName(), "main");
    EXPECT_EQ(cCards::history(), (std::vector<std::string>{"soundboard", "main"}));
    auto warns = messages("WARN");
    EXPECT_EQ(std::count_if(warns.begin(), warns.end(),
                            [](const std::string& m) { return m.rfind("Can't go back", 0) == 0; }),
              0);
    run(pastAnyNag());
    ASSERT_EQ(nagsPlayed().size(), 1u);
    auto ended = since(c.ends, left);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].get("file").asText(), nagsPlayed()[0]);
    EXPECT_FALSE(board->inTap);
  }
  // Come again from main, the soundboard goes back there through the history.
  script(
      "key menu\nwait 2000\ntap-id optSounds\nwait 400\nexpect-scene soundboard\n"
      "tap-id back\nwait 400\nexpect-scene main\n");
  EXPECT_EQ(cCards::history(), (std::vector<std::string>{"soundboard", "main"}));
}

TEST_F(SoundboardTest, ReenteringShowsTheListFromItsFirstRowsAgain) {
  startFromMain();
  auto firstView = board->view;
  auto firstRow = rows().front();
  double top = firstRow->contentBounds().yMin;
  run(3000);  // the first row scrolls away
  EXPECT_FALSE(firstRow->isVisible());
  script("tap-id back\nwait 400\nexpect-scene main\ntap-id optSounds\nwait 400\n");
  EXPECT_EQ(cCards::getCurrentSceneName(), "soundboard");
  EXPECT_NE(board->view, firstView);
  ASSERT_FALSE(rows().empty());
  EXPECT_NE(rows().front(), firstRow);
  EXPECT_NEAR(rows().front()->contentBounds().yMin, top, 4 * 10);
  EXPECT_TRUE(engine->stage().findById("tile1"));
}

// The back key while a tapped tile still shrinks, before its nag begins: the nag never begins,
// on the main screen or anywhere, and the next visit's tap plays at once.
TEST_F(SoundboardTest, ATileLeftBeforeItsNagBeginsNeverPlaysIt) {
  startFromMain();
  tapShownTile();
  run(cSoundboardScene::tileStepTime / 2);
  script("key back\n");
  ASSERT_EQ(cCards::getCurrentSceneName(), "main");
  run(6000);
  EXPECT_TRUE(nagsPlayed().empty());
  script("key menu\nwait 1500\ntap-id optSounds\nwait 400\n");
  ASSERT_EQ(cCards::getCurrentSceneName(), "soundboard");
  tapShownTile();
  run(300);
  EXPECT_EQ(nagsPlayed().size(), 1u);
}

// Back from the advert break, BACK pressed while that change is still under way is taken as
// part of it: the soundboard stays, and so does the nag its tile began, which then holds the
// board's taps until it ends (one nag at a time).
TEST_F(SoundboardTest, ABackTakenAsPartOfTheLastChangeLeavesTheTilesNagInCharge) {
  startFromMain();
  cAds::state().adEvents =
      cAds::state().adEventThreshold - 1;  // the next tap brings the advert break
  tapShownTile();
  ASSERT_EQ(cCards::getCurrentSceneName(), "ad");
  script("key back\n");
  ASSERT_EQ(cCards::getCurrentSceneName(), "soundboard");
  tapShownTile();
  script("tap-id back\nwait 400\n");
  ASSERT_EQ(cCards::getCurrentSceneName(), "soundboard");
  ASSERT_EQ(nagsPlayed().size(), 1u);
  script("tap-id tile2\nwait 300\n");  // while the first plays
  EXPECT_EQ(nagsPlayed().size(), 1u);
  EXPECT_TRUE(trace.of("sound.stop").empty());
}

// The back key leaves a nag playing. Back on the soundboard before it ends, a tap waits for it:
// one nag at a time.
TEST_F(SoundboardTest, ANagLeftPlayingByTheBackKeyHoldsTheNextVisitsTapsUntilItEnds) {
  startFromMain();
  std::string why;
  auto clip = kiln::probeSound((root / "resources" / clipOf(1)).string(), &why);
  ASSERT_TRUE(clip) << why;
  double first = engine->now();
  script("tap-id tile1\nwait 300\nkey back\ntap-id optSounds\nwait 400\n");
  ASSERT_EQ(cCards::getCurrentSceneName(), "soundboard");
  script("tap-id tile1\nwait 300\n");  // the first visit's nag still plays
  EXPECT_EQ(nagsPlayed().size(), 1u);
  EXPECT_FALSE(board->inTap);
  EXPECT_TRUE(board->scroller->enabled);

  runTo(first + 100 + clip->durationMs + 50);
  ASSERT_EQ(nagsEnded(), 1u);
  double ended = engine->now();
  tapShownTile();
  run(300);
  EXPECT_EQ(nagsPlayed().size(), 2u);
  EXPECT_EQ(nagsPlayed(ended).size(), 1u);  // after the first had ended
  EXPECT_TRUE(board->inTap);
}

// The nag an earlier visit left playing is the one STOP ends: the new visit's tiles take a tap
// at once.
TEST_F(SoundboardTest, StopEndsTheNagAnEarlierVisitLeftPlaying) {
  startFromMain();
  script("tap-id tile1\nwait 300\nkey back\ntap-id optSounds\nwait 400\n");
  ASSERT_EQ(cCards::getCurrentSceneName(), "soundboard");
  ASSERT_TRUE(trace.of("sound.stop").empty());
  script("tap-id stop\n");
  ASSERT_EQ(trace.of("sound.stop").size(), 1u);
  EXPECT_EQ(trace.of("sound.stop")[0].get("file").asText(), clipOf(1));
  double stopped = engine->now();
  tapShownTile();
  run(300);
  EXPECT_EQ(nagsPlayed(stopped).size(), 1u);
  EXPECT_TRUE(board->inTap);
}

// The advert break left with a real finger on SKIP: down, 120 ms, up. SKIP acts as the finger
// goes down and the soundboard is built again, its BACK under the finger: the lift must not
// take the player on to the main screen.
TEST_F(SoundboardTest, AFingerLiftedFromSkipStaysOnTheSoundboardAtEveryScreenSize) {
  struct Case {
    double width, height;
  } cases[] = {{480, 800}, {720, 1280}, {1080, 1920}, {800, 480}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    resetModules();
    startFromMain(c.width, c.height);
    cAds::state().adEvents =
        cAds::state().adEventThreshold - 1;  // the next tap brings the advert break
    tapShownTile();
    ASSERT_EQ(cCards::getCurrentSceneName(), "ad");
    run(5000);  // the countdown is over
    kiln::Point skip = engine->stage().findById("skip")->contentBounds().centre();
    std::string at = std::to_string(skip.x) + " " + std::to_string(skip.y) + "\n";
    script("touch began " + at + "wait 120\ntouch ended " + at + "wait 1000\n");
    EXPECT_EQ(cCards::getCurrentSceneName(), "soundboard");
    EXPECT_EQ(entries("main").size(), 1u);
    // The test means something only if BACK lay under the finger.
    ASSERT_TRUE(board->backButton);
    EXPECT_TRUE(board->backButton->contentBounds().contains(skip));
  }
}

// On the first screen BACK cannot leave; a tile passing under the band beneath it must not take
// the tap instead.
TEST_F(SoundboardTest, BackOverATileOnTheFirstScreenPlaysNothing) {
  startOn(/*simulator=*/true);
  kiln::Point back = board->backButton->contentBounds().centre();
  auto tileUnderBack = [&] {
    for (const auto& hit : engine->stage().hitList(back))
      if (hit->id().rfind("tile", 0) == 0) return true;
    return false;
  };
  int step = 0;
  while (!tileUnderBack() && step++ < 2000) run(40);
  ASSERT_TRUE(tileUnderBack());
  script("tap-id back\nwait 1000\n");
  EXPECT_EQ(cCards::getCurrentSceneName(), "main");
  EXPECT_TRUE(nagsPlayed().empty());
  EXPECT_FALSE(board->inTap);
}

}  // namespace
}  // namespace vexmap
