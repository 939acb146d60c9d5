// The About screen on the virtual clock, over the app's own assets, reached from the main
// screen's options as a user reaches it.
#include "vexmap/scene/about.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <ostream>

#include "kiln/core/json.h"
#include "kiln/display/image.h"
#include "kiln/display/text.h"
#include "kiln/platform/files.h"
#include "kiln/services/bitmap_text.h"
#include "startup_fixture.h"
#include "vexmap/lib/cDraggable.h"
#include "vexmap/lib/cSettings.h"
#include "vexmap/requires/AppGlobals.h"
#include "vexmap/requires/modules.h"
#include "vexmap/widget/cBitmapFont.h"

namespace vexmap {
namespace {

constexpr double kMainAt = 7000;  // the splash hands over without a touch
constexpr const char* kMusic = "audio/music/80kcredits.mp3";
constexpr double kMusicLength = 24061;  // ms, about

class AboutTest : public testing::StartupTest {
 protected:
  void SetUp() override {
    testing::StartupTest::SetUp();
    linkAppAssets();
  }
  // Starts on the device path and opens the About screen from the main screen's options.
  void startFromMain() {
    makeEngine(/*simulator=*/false);
    Options options = testing::offlineOptions();
    options.headless = true;
    ASSERT_TRUE(startApp(*engine, options, &error)) << error;
    runTo(kMainAt);
    visit();
  }
  void visit() {
    script("key menu\nwait 1200\ntap-id optInfo\nwait 400\nexpect-scene about\n");
    about = std::dynamic_pointer_cast<cAboutScene>(cCards::getScene("about"));
    ASSERT_TRUE(about);
  }
  void run(double ms) { engine->loop().runFor(ms); }

  // Trace lines of one kind about the music, from `since` on.
  std::size_t music(const char* ev, double since = 0) const {
    std::size_t n = 0;
    for (const auto& line : trace.of(ev))
      if (line.get("file").asText() == kMusic && line.get("t").asNumber() >= since) ++n;
    return n;
  }
  kiln::Value storedMusicOff() const {
    auto stored = kiln::parseJson(testing::readFile(documents() / cSettings::filename));
    return stored.value ? (*stored.value)["musac"] : kiln::Value();
  }
  std::vector<std::string> browsed() const {
    std::vector<std::string> out;
    for (const auto& line : trace.of("browser")) out.push_back(line.get("url").asText());
    return out;
  }
  // The credits' rows that are not gaps, in list order.
  std::vector<kiln::DisplayObjectRef> rows() const {
    std::vector<kiln::DisplayObjectRef> out;
    for (const auto& child : about->objs.scroller->oContentGroup->children())
      if (!std::dynamic_pointer_cast<kiln::Rect>(child)) out.push_back(child);
    return out;
  }
  // Runs the list until the row is wholly in the window.
  void scrollIntoView(const kiln::DisplayObjectRef& row) {
    for (int step = 0; step < 5000; ++step) {
      kiln::Bounds box = row->contentBounds();
      if (row->isShown() && box.yMin > 0 && box.yMax < about->objs.scroller->itemGroupHeight)
        return;
      run(40);
    }
    FAIL() << "the row never came into view";
  }
  void tapCentreOf(const kiln::DisplayObjectRef& row) {
    kiln::Point c = row->contentBounds().centre();
    engine->tap(c.x, c.y);
    run(100);
  }

  // A sign well inside the window, away from the edges and the band; null when none is.
  std::shared_ptr<kiln::Sprite> signInTheOpen() const {
    for (const auto& sign : about->objs.signs->signs()) {
      if (!sign->sprite) continue;
      kiln::Point c = sign->sprite->contentBounds().centre();
      if (c.x > 100 && c.x < utility::Screen().w - 100 && c.y > 100 &&
          c.y < about->objs.scroller->itemGroupHeight - 100)
        return sign->sprite;
    }
    return nullptr;
  }
  // Whether a shown credits row with a link lies under a point.
  bool linkUnder(kiln::Point p) const {
    for (const auto& hit : engine->stage().hitList(p))
      if (hit->parent() == about->objs.scroller->oContentGroup && hit->hasListener("tap"))
        return true;
    return false;
  }
  // A touch as a finger makes it: down, moves a frame apart, up.
  void finger(kiln::Point from, const std::vector<kiln::Point>& moves, kiln::Point to) {
    engine->touch("began", from.x, from.y);
    for (kiln::Point p : moves) {
      run(16);
      engine->touch("moved", p.x, p.y);
    }
    run(16);
    engine->touch("ended", to.x, to.y);
  }

  // The words of a text row, which stand on a strip of their own; null for another row.
  static std::shared_ptr<kiln::Text> words(const kiln::DisplayObjectRef& row) {
    auto group = std::dynamic_pointer_cast<kiln::Group>(row);
    if (!group || group->children().size() != 2) return nullptr;
    return std::dynamic_pointer_cast<kiln::Text>(group->children()[1]);
  }

  std::shared_ptr<cAboutScene> about;
};

TEST_F(AboutTest, TheHornStartsTheLoopingMusicAndTheChoiceOutlivesTheVisit) {
  startFromMain();
  run(2000);
  // A first run: the switch shows music off and nothing plays.
  EXPECT_TRUE(about->objs.toggle->getToggled());
  EXPECT_EQ(music("sound.play"), 0u);

  double tapped = engine->now();
  script("tap-id horn\nwait 100\n");
  EXPECT_FALSE(about->objs.toggle->getToggled());
  EXPECT_EQ(music("sound.play", tapped), 1u);
  EXPECT_EQ(storedMusicOff(), kiln::Value(false));
  run(2 * kMusicLength + 1000);  // round and round, nothing stops it
  EXPECT_EQ(music("sound.play", tapped), 3u);
  EXPECT_EQ(music("sound.stop"), 0u);

  // Leaving stops it; coming back (a new view, read from the settings) starts it again.
  double left = engine->now();
  script("tap-id back\nwait 400\nexpect-scene main\n");
  EXPECT_EQ(music("sound.stop", left), 1u);
  EXPECT_FALSE(about->view);
  visit();
  EXPECT_FALSE(about->objs.toggle->getToggled());
  EXPECT_EQ(music("sound.play", left), 1u);

  // Off again, at once.
  double off = engine->now();
  script("tap-id horn\nwait 1\n");
  EXPECT_EQ(music("sound.stop", off), 1u);
  EXPECT_EQ(storedMusicOff(), kiln::Value(true));
  run(kMusicLength);
  EXPECT_EQ(music("sound.play", off), 0u);
}

TEST_F(AboutTest, ASettingsFileThatCannotBeWrittenLeavesTheMusicWithTheSwitch) {
  startFromMain();
  {
    kiln::ReplaceFileFault full(kiln::ReplaceStep::Write, ENOSPC);
    script("tap-id horn\nwait 100\n");
  }
  EXPECT_FALSE(about->objs.toggle->getToggled());
  EXPECT_EQ(music("sound.play"), 1u);
  EXPECT_FALSE(storedMusicOff().isBool());  // nothing written
  bool reported = false;
  for (const auto& line : messages("ERROR"))
    reported |= line.find("couldnt write file kiln_settings.json") != std::string::npos;
  EXPECT_TRUE(reported);
  // The next change writes both.
  script("tap-id horn\nwait 100\n");
  EXPECT_EQ(storedMusicOff(), kiln::Value(true));
}

TEST_F(AboutTest, TheBackKeyGoesBackAndOtherKeysAreLeftAlone) {
  startFromMain();
  cDebug::setLevel(DEBUG__DEBUG);
  for (const char* other : {"menu", "a", "return"}) {
    EXPECT_FALSE(engine->key(other)) << other;
    run(400);
    EXPECT_EQ(cCards::getCurrentSceneName(), "about") << other;
  }
  EXPECT_TRUE(engine->key("back"));
  run(100);
  EXPECT_EQ(cCards::getCurrentSceneName(), "main");
  // Gone from the main screen's entry on; the next visit builds it afresh.
  EXPECT_FALSE(about->view);
  EXPECT_FALSE(about->objs.scroller);
  std::vector<std::string> debug = messages("DEBUG");
  EXPECT_NE(std::find(debug.begin(), debug.end(), "oAboutScene in destroyscene"), debug.end());
}

TEST_F(AboutTest, TheCreditsRiseFromAnEmptyWindowInTheirOrderAndSides) {
  startFromMain();
  ASSERT_EQ(about->objs.scroller->onScreen().size(), 1u);  // only the first row has entered
  auto list = rows();
  // Headings are chrome lettering, text rows texts, pictures images, names diamond lettering.
  auto text = [](const kiln::DisplayObjectRef& row) {
    if (auto t = words(row)) return t->text();
    if (auto t = std::dynamic_pointer_cast<kiln::BitmapText>(row)) return t->text();
    return std::string("?");
  };
  auto chrome = [](const kiln::DisplayObjectRef& row) {
    auto t = std::dynamic_pointer_cast<kiln::BitmapText>(row);
    return t && t->characterSet() == "chrome" ? row->xScale() : 0.0;
  };
  ASSERT_GE(list.size(), 10u);
  const double w = utility::Screen().w, m = cAboutScene::sideMargin;
  EXPECT_EQ(text(list[0]), "CREDITS");
  EXPECT_EQ(text(list[1]), "BROUGHT TO YOU BY");
  EXPECT_TRUE(std::dynamic_pointer_cast<kiln::Image>(list[2]));
  EXPECT_EQ(text(list[3]), "CHIEF CODER");
  // The title heading at full size, less only what keeps it within the margins.
  EXPECT_GT(chrome(list[0]), 0.9);
  EXPECT_LE(list[0]->width() * chrome(list[0]), w - 2 * m + 0.01);
  EXPECT_EQ(chrome(list[3]), cAboutScene::Scale::chrome);
  auto coder = std::dynamic_pointer_cast<cBitmapText>(list[5]);
  ASSERT_TRUE(coder);
  EXPECT_DOUBLE_EQ(coder->xScale(), cAboutScene::Scale::diamond);
  EXPECT_EQ(text(list[6]), "GRAPHICS");
  EXPECT_EQ(text(list[8]), "RIGHTS AND SOURCES");
  auto blue = words(list[9]);
  ASSERT_TRUE(blue);
  EXPECT_DOUBLE_EQ(blue->colour().b, 1);
  EXPECT_DOUBLE_EQ(blue->colour().r, 0);

  // The people sections alternate: left, right, left, right, a margin from their edge; what is
  // not theirs is centred.
  auto side = [&](const kiln::DisplayObjectRef& row) {
    kiln::Bounds box = about->objs.scroller->oContentGroup->localMatrix().apply(
        row->localMatrix().apply(row->geometry()));
    if (std::abs(box.xMin - m) < 0.01 && box.xMax < w - m - 0.01) return 'l';
    if (std::abs(box.xMax - (w - m)) < 0.01 && box.xMin > m + 0.01) return 'r';
    if (std::abs(box.xMin + box.xMax - w) < 0.01) return 'c';
    return '?';
  };
  auto sideOf = [&](const std::string& wanted) {
    for (const auto& row : list)
      if (text(row) == wanted) return side(row);
    return 'x';
  };
  std::string sides;
  for (const char* row : {"CREDITS", "CHIEF CODER", "GRAPHICS", "MP3: LAME (LGPL)", "TESTERS",
                          "Crash Test Dummy", "INSPIRED BY"})
    sides += sideOf(row);
  EXPECT_EQ(sides, "clrlrrc");
  // The coder's photo and name go with their heading; the title picture is centred.
  EXPECT_EQ(std::string() + side(list[2]) + side(list[4]) + side(list[5]), "cll");
  EXPECT_EQ(side(list.back()), 'c');
}

// A finger resting on the credits holds them where they are; lifted, they rise on.
TEST_F(AboutTest, TouchingAndHoldingTheCreditsPausesThemUntilTheFingerLifts) {
  startFromMain();
  run(3000);
  auto shown = about->objs.scroller->onScreen();
  ASSERT_GE(shown.size(), 2u);
  // A row in the middle: the lowest may lie under the band of buttons, which takes the touch.
  auto row = shown[shown.size() / 2];
  double top = about->objs.scroller->rowTop(*row);
  kiln::Point at = row->contentBounds().centre();
  engine->touch("began", at.x, at.y);
  run(2000);
  EXPECT_DOUBLE_EQ(about->objs.scroller->rowTop(*row), top);
  engine->touch("ended", at.x, at.y);
  run(400);
  EXPECT_LT(about->objs.scroller->rowTop(*row), top - 30);
}

// With motion reduced (chosen in the options, or never chosen on a device that prefers it) the
// credits stand still in a full window and move only when dragged, and the signs fall without
// spinning. A choice stored wins over the device.
TEST_F(AboutTest, WithMotionReducedTheCreditsStandStillUntilDraggedAndTheSignsDoNotSpin) {
  struct Case {
    const char* settings;  // nullptr: none stored
    bool devicePrefers;
    bool still;
  } cases[] = {{R"({"reduceMotion": true})", false, true},
               {nullptr, true, true},
               {R"({"reduceMotion": false})", true, false},
               {nullptr, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.settings ? c.settings : "(nothing stored)") +
                 (c.devicePrefers ? ", the device prefers less motion" : ""));
    resetModules();
    std::filesystem::remove(documents() / cSettings::filename);
    if (c.settings) testing::writeFile(documents() / cSettings::filename, c.settings);
    if (c.devicePrefers) {
      ::setenv("KILN_REDUCED_MOTION", "1", 1);
    } else {
      ::unsetenv("KILN_REDUCED_MOTION");
    }
    startFromMain();
    auto& scroller = *about->objs.scroller;
    run(1000);  // every sign made
    ASSERT_FALSE(about->objs.signs->signs().empty());
    int spinning = 0;
    for (const auto& sign : about->objs.signs->signs())
      if (sign->sprite && *engine->physics().angularVelocity(*sign->sprite) != 0) ++spinning;
    if (!c.still) {
      EXPECT_GT(spinning, 0);
      EXPECT_TRUE(scroller.isRunning());
      continue;
    }
    EXPECT_EQ(spinning, 0);
    EXPECT_FALSE(scroller.isRunning());
    auto shown = scroller.onScreen();
    ASSERT_GE(shown.size(), 5u) << "the window is full from the start";
    auto row = shown[shown.size() / 2];
    double top = scroller.rowTop(*row);
    run(3000);
    EXPECT_DOUBLE_EQ(scroller.rowTop(*row), top);
    kiln::Point at = row->contentBounds().centre();
    finger(at, {{at.x, at.y - 30}, {at.x, at.y - 60}}, {at.x, at.y - 60});
    run(100);
    EXPECT_DOUBLE_EQ(scroller.rowTop(*row), top - 60);
    run(3000);
    EXPECT_DOUBLE_EQ(scroller.rowTop(*row), top - 60);
  }
  ::unsetenv("KILN_REDUCED_MOTION");
}

// The screen at the phone's sizes and both ways round: the buttons whole, every credit within
// the margins, and the rows of one kind at one size but for the few too long for it.
struct Phone {
  const char* name;
  int width, height;
  bool landscape;
};

void PrintTo(const Phone& phone, std::ostream* out) {
  *out << phone.name;
}

class AboutLayoutTest : public AboutTest, public ::testing::WithParamInterface<Phone> {
 protected:
  void startOn(const Phone& phone) {
    makeEngine(/*simulator=*/false);
    Options options = testing::offlineOptions();
    options.headless = true;
    options.width = phone.width;
    options.height = phone.height;
    options.landscape = phone.landscape;
    ASSERT_TRUE(startApp(*engine, options, &error)) << error;
    runTo(kMainAt);
    visit();
  }
  static bool onScreen(const kiln::Bounds& box) {
    const cScreen& screen = utility::Screen();
    return box.xMin >= screen.x - 0.01 && box.xMax <= screen.x + screen.w + 0.01 &&
           box.yMin >= screen.y - 0.01 && box.yMax <= screen.y + screen.h + 0.01;
  }
};

TEST_P(AboutLayoutTest, TheButtonsAreWholeAndTheCreditsKeepTheirMarginsAndSizes) {
  startOn(GetParam());
  EXPECT_TRUE(onScreen(about->objs.toggle->contentBounds()));
  EXPECT_TRUE(onScreen(about->objs.back->contentBounds()));
  // Both stand inside the band, which is all below the credits' window.
  EXPECT_GE(about->objs.toggle->contentBounds().yMin,
            utility::Screen().y + about->objs.scroller->itemGroupHeight - 0.01);

  const double m = cAboutScene::sideMargin, w = utility::Screen().w;
  std::map<double, int> textScales;
  int texts = 0;
  for (const auto& row : rows()) {
    kiln::Bounds box = about->objs.scroller->oContentGroup->localMatrix().apply(
        row->localMatrix().apply(row->geometry()));
    EXPECT_GE(box.xMin, m - 0.01);
    EXPECT_LE(box.xMax, w - m + 0.01);
    if (!words(row)) continue;
    ++texts;
    ++textScales[std::round(row->xScale() * 1000) / 1000];
  }
  ASSERT_GT(texts, 20);
  // The most common size is the kind's; only a row that would not fit at it is smaller.
  auto common = std::max_element(textScales.begin(), textScales.end(),
                                 [](auto& a, auto& b) { return a.second < b.second; });
  EXPECT_GE(common->second, texts * 3 / 4);
  for (auto [scale, count] : textScales) EXPECT_LE(scale, common->first);
}

INSTANTIATE_TEST_SUITE_P(Phones, AboutLayoutTest,
                         ::testing::Values(Phone{"small", 480, 800, false},
                                           Phone{"turned", 480, 800, true},
                                           Phone{"large", 1080, 1920, false}),
                         [](const ::testing::TestParamInfo<Phone>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(AboutTest, ARowWithALinkOpensItsAddressAndOneWithoutOpensNothing) {
  startFromMain();
  auto list = rows();
  auto title = list.at(2);  // the app's title picture: the maker's site
  auto heading = list.at(1);
  scrollIntoView(title);
  tapCentreOf(heading);
  EXPECT_TRUE(browsed().empty());
  tapCentreOf(title);
  EXPECT_EQ(browsed(),
            std::vector<std::string>{AppGlobals::get().config.get("link_maker").asText()});
  EXPECT_EQ(cCards::getCurrentSceneName(), "about");
}

// Credits that are missing or broken leave an empty list that runs; a row that cannot be made
// is left out and the rest shown.
TEST_F(AboutTest, CreditsThatCannotBeReadGiveAnEmptyListAndABadRowIsLeftOut) {
  struct Case {
    const char* what;
    std::optional<std::string> file;  // none: no file
    std::size_t rows;
    std::string warning;
  } cases[] = {
      {"a row of no known kind", R"({"rows": [{"kind": "poem", "text": "HI"},
        {"kind": "heading", "text": "HELLO"}, {"kind": "gap", "size": "huge"},
        {"kind": "text"}, {"kind": "picture", "image": "images/none.png"},
        {"kind": "text", "text": "linked", "link": "Facebook_PAGE_URL"}]})",
       2, "oAboutScene: a credits row left out: "},
      {"a row of no known kind", R"({"rows": [{"kind": "poem", "text": "HI"},
        {"kind": "heading", "text": "HELLO"}, {"kind": "gap", "size": "huge"},
        {"kind": "text"}, {"kind": "picture", "image": "images/none.png"},
        {"kind": "text", "text": "linked", "link": "Facebook_PAGE_URL"}]})",
       2, "oAboutScene: a credits row left out: "},
      {"no file", std::nullopt, 0, "oAboutScene: no credits: "},
      {"not JSON", "{\"rows\": [", 0, "oAboutScene: no credits: "},
      {"no list of rows", "{\"rows\": 3}", 0, "oAboutScene: no credits: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The last screen's list goes while its engine is current: its timer is that engine's.
    about = nullptr;
    resetModules();
    copyAppAssets();
    std::filesystem::remove(root / "resources" / "credits.json");
    if (c.file) testing::writeFile(root / "resources" / "credits.json", *c.file);
    startFromMain();
    EXPECT_EQ(rows().size(), c.rows);
    EXPECT_TRUE(about->objs.scroller->isRunning());
    bool warned = false;
    for (const auto& line : messages("WARN")) warned |= line.rfind(c.warning, 0) == 0;
    EXPECT_TRUE(warned);
    if (c.rows == 2) {
      // A link that is not one of the credits' addresses is not opened.
      scrollIntoView(rows().back());
      tapCentreOf(rows().back());
      EXPECT_TRUE(browsed().empty());
    }
  }
}

// What is drawn over the credits takes the taps made on it: Back, the top of the horn switch
// (which stands out above the band) and the band itself, each tapped while a linked credit row
// passes beneath.
struct Cover {
  const char* what;
  kiln::Point (*where)(const cAboutScene&);
};

void PrintTo(const Cover& cover, std::ostream* out) {
  *out << cover.what;
}

class AboutCoverTest : public AboutTest, public ::testing::WithParamInterface<Cover> {};

TEST_P(AboutCoverTest, ATapOnItNeverOpensALinkPassingBeneath) {
  startFromMain();
  kiln::Point p = GetParam().where(*about);
  for (int step = 0; step < 5000 && !linkUnder(p); ++step) run(40);
  ASSERT_TRUE(linkUnder(p)) << "no linked row ever passed under " << p.x << "," << p.y;
  engine->tap(p.x, p.y);
  run(400);
  EXPECT_TRUE(browsed().empty());
}

INSTANTIATE_TEST_SUITE_P(
    OverTheCredits, AboutCoverTest,
    ::testing::Values(
        Cover{"back", [](const cAboutScene& a) { return a.objs.back->contentBounds().centre(); }},
        Cover{"hornTop",
              [](const cAboutScene& a) {
                kiln::Bounds horn = a.objs.toggle->contentBounds();
                return kiln::Point{(horn.xMin + horn.xMax) / 2, horn.yMin + 3};
              }},
        Cover{"bandAboveBack",
              [](const cAboutScene& a) {
                kiln::Bounds back = a.objs.back->contentBounds();
                return kiln::Point{(back.xMin + back.xMax) / 2, back.yMin - 1};
              }}),
    [](const ::testing::TestParamInfo<Cover>& info) { return std::string(info.param.what); });

// A flick: the finger outruns the sign at once and lifts far from where it took it. The sign
// follows to the lift and falls from there, and stays one of the signs that are counted.
TEST_F(AboutTest, AHeldSignFollowsAQuickFlickAndFallsWhenLetGo) {
  startFromMain();
  run(1500);
  auto sprite = signInTheOpen();
  ASSERT_TRUE(sprite);
  kiln::Point from = sprite->contentBounds().centre();
  kiln::Point to{utility::Screen().Centre.x, 150};
  kiln::Point mid{(from.x + to.x) / 2 + 120, (from.y + to.y) / 2};
  finger(from, {mid, to}, to);
  kiln::Point at = sprite->contentBounds().centre();
  EXPECT_NEAR(at.x, to.x, 1);
  EXPECT_NEAR(at.y, to.y, 1);
  ASSERT_TRUE(engine->physics().hasBody(*sprite));
  run(500);
  EXPECT_GT(sprite->contentBounds().centre().y, to.y + 5);
}

// Carried off the screen while held, a sign is removed under the finger; the lift lets go of it
// without asking a body for it.
TEST_F(AboutTest, ASignCarriedOffTheScreenWhileHeldIsLetGoCleanly) {
  startFromMain();
  run(1500);
  auto sprite = signInTheOpen();
  ASSERT_TRUE(sprite);
  kiln::Point from = sprite->contentBounds().centre();
  kiln::Point off{-300, from.y};
  engine->touch("began", from.x, from.y);
  for (int i = 1; i <= 10; ++i) {
    run(16);
    engine->touch("moved", from.x + (off.x - from.x) * i / 10, from.y);
  }
  run(200);  // seen off the screen, and removed
  EXPECT_TRUE(sprite->isRemoved());
  engine->touch("ended", off.x, off.y);
  run(500);
  EXPECT_FALSE(engine->physics().hasBody(*sprite));
  EXPECT_TRUE(cDraggable::state().dragObj.expired());
  for (const auto& warning : messages("WARN"))
    EXPECT_EQ(warning.find("physics body"), std::string::npos) << warning;
}

}  // namespace
}  // namespace vexmap
