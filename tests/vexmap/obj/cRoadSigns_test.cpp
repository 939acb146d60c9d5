// The About screen's road signs on their own, on a headless device engine with the app's real
// sheet and sounds: how many, when, where they fall, taps and sounds, holding, pausing, and
// what a broken sound list does.
#include "vexmap/obj/cRoadSigns.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "app_fixture.h"

namespace vexmap::testing {
namespace {

class RoadSignsTest : public AppTest {
 protected:
  void TearDown() override {
    signs.reset();
    cDraggable::state().dragObj.reset();
    AppTest::TearDown();
  }

  // A device engine with the app's own assets, gravity from the orientation, physics running,
  // and the emitter on the stage.
  void start(bool ownAssets = true) {
    if (ownAssets) linkAppAssets();
    startLog(DEBUG__INFO);
    utility::load();
    engine->orient("portrait");
    engine->physics().start();
    signs = cRoadSigns::create();
    engine->stage().root()->insert(signs);
  }
  // Resources of the sheet and one sound, with `list` as "traffic.json" (none: no file).
  void startWithList(std::optional<std::string> list) {
    copyAssets({"images/signs.png", "audio/traffic/honk.mp3"});
    if (list) writeFile(root / "resources" / "traffic.json", *list);
    start(false);
  }

  // One turn at the next timer or frame, whichever comes first.
  void turn() {
    double next = engine->now() + kiln::RunLoop::kFrameMs;
    if (auto due = engine->timers().nextDue()) next = std::min(next, std::max(*due, engine->now()));
    clock->advanceTo(next);
    engine->loop().turn();
  }
  void run(double ms) { engine->loop().runFor(ms); }
  // The signs' sprites now in the emitter, by automation id.
  std::map<std::string, kiln::DisplayObjectRef> live() const {
    std::map<std::string, kiln::DisplayObjectRef> out;
    for (const auto& child : signs->children()) out[child->id()] = child;
    return out;
  }
  void tapOn(const kiln::DisplayObjectRef& object) {
    kiln::Bounds box = object->contentBounds();
    engine->tap((box.xMin + box.xMax) / 2, (box.yMin + box.yMax) / 2);
  }
  // The mean velocity of the signs with bodies, in units per second.
  // Every sign at rest in the middle of the screen, in rows of four.
  void gather() {
    int i = 0;
    for (const auto& sign : signs->signs()) {
      if (!sign->sprite) continue;
      sign->sprite->setPosition(100 + 90 * (i % 4), 200 + 90 * (i / 4));
      engine->physics().setLinearVelocity(*sign->sprite, 0, 0);
      ++i;
    }
  }
  // Ten signs gathered at rest, none of them on its way out.
  void settle() {
    auto checking = [&] {
      for (const auto& sign : signs->signs())
        if (!sign->sprite || !sign->isChecking()) return false;
      return signs->numChildren() == 10;
    };
    do {
      while (signs->numChildren() < 10) turn();
      gather();
      run(20);
    } while (!checking());
  }
  kiln::Point meanVelocity() const {
    kiln::Point sum;
    int n = 0;
    for (const auto& sign : signs->signs()) {
      if (!sign->sprite) continue;
      if (auto v = engine->physics().linearVelocity(*sign->sprite)) {
        sum.x += v->x, sum.y += v->y, ++n;
      }
    }
    return n == 0 ? sum : kiln::Point{sum.x / n, sum.y / n};
  }
  std::vector<std::pair<std::string, std::string>> soundEvents() const {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& line : trace.lines) {
      std::string ev = line.get("ev").asText();
      if (ev.rfind("sound.", 0) == 0) out.emplace_back(ev, line.get("file").asText());
    }
    return out;
  }

  std::shared_ptr<cRoadSigns> signs;
};

TEST_F(RoadSignsTest, MakesTenSignsOneByOneWithinASecondAndNeverMore) {
  start();
  EXPECT_TRUE(signs->isPending()) << "it asks for its first sign when made";
  EXPECT_EQ(signs->numChildren(), 0u);
  double last = engine->now();
  std::vector<std::string> order;
  while (engine->now() < 3000) {
    turn();
    ASSERT_LE(signs->numChildren(), 10u) << "at " << engine->now();
    ASSERT_EQ(engine->physics().bodyCount(), signs->numChildren());
    for (const auto& [id, sprite] : live()) {
      if (std::find(order.begin(), order.end(), id) != order.end()) continue;
      order.push_back(id);
      if (order.size() <= 10) {
        EXPECT_LE(engine->now() - last, 100) << id << " came late";
        EXPECT_LE(engine->now(), 1000);
      }
      last = engine->now();
    }
  }
  ASSERT_GE(order.size(), 10u);
  for (std::size_t i = 0; i < order.size(); ++i)
    EXPECT_EQ(order[i], "sign" + std::to_string(i + 1)) << "numbered as made";
  EXPECT_EQ(signs->howMany, static_cast<int>(signs->numChildren()));
}

TEST_F(RoadSignsTest, ASignLeavingAtTheBottomIsReplacedByANewOneOnTheScreen) {
  start();
  run(1000);
  // Only the one moved off the screen leaves.
  engine->physics().setGravity(0, 0);
  settle();
  auto before = live();
  ASSERT_EQ(before.size(), 10u);
  int made = signs->made;
  auto sign = before.begin()->second;
  sign->setPosition(200, utility::Screen().h + 1);
  turn();  // the frame finds it off the screen
  while (signs->numChildren() == 10) turn();
  EXPECT_TRUE(sign->isRemoved());
  EXPECT_FALSE(engine->physics().hasBody(*sign));
  EXPECT_EQ(signs->numChildren(), 9u);
  double removed = engine->now();
  while (signs->numChildren() == 9 && engine->now() < removed + 200) turn();
  EXPECT_LE(engine->now() - removed, 100) << "replaced within 100 ms";
  auto after = live();
  ASSERT_EQ(after.size(), 10u);
  std::string fresh = "sign" + std::to_string(made + 1);
  ASSERT_TRUE(after.count(fresh)) << "the ids go on counting";
  // Somewhere on the screen (give or take the one step it may have made since).
  const auto& placed = *after[fresh];
  EXPECT_TRUE(placed.x() > -5 && placed.x() < utility::Screen().w + 5) << placed.x();
  EXPECT_TRUE(placed.y() > -5 && placed.y() < utility::Screen().h + 5) << placed.y();
  EXPECT_EQ(engine->physics().bodyCount(), 10u);
  EXPECT_EQ(signs->signs().size(), 10u);
}

TEST_F(RoadSignsTest, EverySignFallsOffTheScreenInTimeAndIsReplaced) {
  start();
  run(1000);
  auto first = live();
  run(4000);
  for (const auto& [id, sprite] : first) EXPECT_TRUE(sprite->isRemoved()) << id;
  EXPECT_GE(signs->made, 20);
  EXPECT_LE(signs->numChildren(), 10u);
}

TEST_F(RoadSignsTest, SignsFallTheWayTheDeviceIsHeld) {
  start();
  run(1000);
  signs->pause();  // no sign comes or goes during the measures
  // Bodies of one size collide without changing their mean velocity: it moves with gravity,
  // 10 m/s^2 = 300 units/s^2, 60 units/s in 200 ms.
  struct Case {
    const char* how;
    std::function<void(kiln::Engine&)> act;
    double gx, gy;
  } cases[] = {
      {"landscapeLeft", [](kiln::Engine& e) { e.orient("landscapeLeft"); }, 60, 0},
      {"landscapeRight", [](kiln::Engine& e) { e.orient("landscapeRight"); }, -60, 0},
      {"portraitUpsideDown", [](kiln::Engine& e) { e.orient("portraitUpsideDown"); }, 0, -60},
      {"portrait", [](kiln::Engine& e) { e.orient("portrait"); }, 0, 60},
      {"tilted", [](kiln::Engine& e) { e.tilt(0.6, -0.8); }, 36, 48},
  };
  for (const auto& c : cases) {
    c.act(*engine);
    gather();  // so that none leaves during the measure
    turn();
    kiln::Point v0 = meanVelocity();
    run(200);
    kiln::Point v = meanVelocity();
    EXPECT_NEAR(v.x - v0.x, c.gx, 8) << c.how;
    EXPECT_NEAR(v.y - v0.y, c.gy, 8) << c.how;
  }
}

TEST_F(RoadSignsTest, TwoQuickTapsOnSignsTheSecondSoundCutsTheFirst) {
  start();
  run(1000);
  // Apart, so that each tap finds one sign.
  engine->physics().setGravity(0, 0);
  settle();
  std::set<std::string> files;
  for (const auto& name : signs->sounds) files.insert("audio/traffic/" + name);
  ASSERT_EQ(files.size(), 12u);
  auto first = live().begin()->second, second = live().rbegin()->second;
  engine->tap(first->x(), first->y());
  run(50);
  auto firstPlayer = signs->oSoundPlayer;
  ASSERT_TRUE(firstPlayer);
  engine->tap(second->x(), second->y());
  run(50);
  auto events = soundEvents();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].first, "sound.play");
  EXPECT_EQ(events[1], std::pair(std::string("sound.stop"), events[0].second));
  EXPECT_EQ(events[2].first, "sound.play");
  EXPECT_TRUE(files.count(events[0].second) && files.count(events[2].second));
  EXPECT_TRUE(firstPlayer->stopped());
  EXPECT_NE(signs->oSoundPlayer, firstPlayer);
}

TEST_F(RoadSignsTest, AHeldSignStopsFallingAndIsDroppedFromRestWithoutItsSpin) {
  start();
  run(1000);
  // The others out of its way, left where they are (paused, nothing is removed).
  signs->pause();
  auto sign = signs->signs().front()->sprite;
  for (const auto& other : signs->signs())
    if (other->sprite && other->sprite != sign) other->sprite->setPosition(-1000, 0);
  sign->setPosition(240, 300);
  engine->physics().setAngularVelocity(*sign, 90);
  turn();
  kiln::Point at{sign->x(), sign->y()};
  engine->touch("began", at.x, at.y);
  auto held = cDraggable::state().dragObj.lock()->thing.lock();
  ASSERT_EQ(held, sign);
  EXPECT_FALSE(engine->physics().hasBody(*held));
  double y = held->y();
  run(500);
  EXPECT_DOUBLE_EQ(held->y(), y) << "held, it does not fall";
  engine->touch("moved", at.x + 40, at.y);
  EXPECT_DOUBLE_EQ(held->y(), y);
  double x = held->x();
  engine->touch("ended", at.x + 40, at.y);
  ASSERT_TRUE(engine->physics().hasBody(*held));
  EXPECT_EQ(engine->physics().linearVelocity(*held)->y, 0);
  EXPECT_EQ(engine->physics().angularVelocity(*held).value(), 0);
  turn();
  EXPECT_NEAR(held->x(), x, 1);
  run(300);
  EXPECT_GT(held->y(), y + 5) << "let go, it falls again";
}

TEST_F(RoadSignsTest, PausedItMakesNoSignsSilencesTheSoundAndLeavesSignsWhereTheyAre) {
  start();
  run(500);
  tapOn(live().begin()->second);
  run(50);
  ASSERT_TRUE(signs->oSoundPlayer);
  int made = signs->made;
  signs->pause();
  EXPECT_FALSE(signs->isPending());
  run(50);
  EXPECT_FALSE(signs->oSoundPlayer);
  EXPECT_EQ(soundEvents().back().first, "sound.stop");
  EXPECT_EQ(messages("DEBUG").size(), 0u) << "onPause logs at DEBUG, below INFO";
  auto sign = live().begin()->second;
  sign->setPosition(200, utility::Screen().h + 50);
  run(2000);
  EXPECT_EQ(signs->made, made) << "no sign made while paused";
  EXPECT_FALSE(sign->isRemoved()) << "nor any removed";
  for (const auto& s : signs->signs()) EXPECT_FALSE(s->isChecking());
  // Resumed, the signs check themselves again: those gone are replaced.
  signs->resume();
  run(1000);
  EXPECT_TRUE(sign->isRemoved());
  EXPECT_GT(signs->made, made);
  EXPECT_LE(signs->numChildren(), 10u);
}

TEST_F(RoadSignsTest, RemovedFromTheDisplayAndDroppedItLeavesNothingRunning) {
  start();
  run(1000);
  tapOn(live().begin()->second);
  run(50);
  ASSERT_TRUE(signs->oSoundPlayer);
  int made = signs->made;
  // Out of the display: it stops as if paused, and its bodies go.
  signs->removeSelf();
  run(100);  // shorter than the shortest sound, which still plays
  EXPECT_EQ(signs->made, made);
  EXPECT_EQ(engine->physics().bodyCount(), 0u);
  EXPECT_FALSE(signs->isPending());
  // Dropped while a sound plays and a sign is held: the sound stops, nothing calls back.
  std::weak_ptr<cRoadSigns> weak = signs;
  signs.reset();
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(soundEvents().back().first, "sound.stop");
  std::size_t pending = engine->timers().pendingCount();
  run(2000);
  EXPECT_LE(engine->timers().pendingCount(), pending);
  EXPECT_EQ(messages("ERROR").size(), 0u);
}

TEST_F(RoadSignsTest, ADroppedEmitterWithASignBeingRemovedAndOneBeingMadeIsSafe) {
  start();
  run(1000);
  live().begin()->second->setPosition(200, utility::Screen().h + 10);
  turn();  // the removal is now due on the next tick, and the next creation may be pending
  signs->removeSelf();
  std::weak_ptr<cRoadSigns> weak = signs;
  signs.reset();
  ASSERT_TRUE(weak.expired());
  run(1000);
  EXPECT_EQ(engine->physics().bodyCount(), 0u);
  EXPECT_EQ(messages("ERROR").size(), 0u);
}

TEST_F(RoadSignsTest, ABrokenSoundListLeavesTheSignsSilentAndEachTapSaysWhy) {
  struct Case {
    const char* what;
    std::optional<std::string> list;
    const char* why;
  } cases[] = {
      {"no file", std::nullopt, "no readable traffic.json"},
      {"not JSON", "[\"honk.mp3\",", "cJson: check for syntax errors in: file"},
      {"not a list", R"({"honk": "honk.mp3"})", "traffic.json is not a list of file names"},
      {"an empty list", "[]", "traffic.json names no sound"},
      {"no text items", "[1, null, true, {}]", "traffic.json names no sound"},
      {"paths out of the folder", R"(["../../config.json", "/etc/passwd", "a/b.mp3", ""])",
       "traffic.json names no sound"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    startWithList(c.list);
    run(1000);
    EXPECT_GE(signs->made, 10) << "the signs tumble anyway";
    EXPECT_TRUE(signs->sounds.empty());
    tapOn(live().begin()->second);
    run(50);
    EXPECT_TRUE(soundEvents().empty());
    auto warnings = messages("WARN");
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings.back().rfind(std::string("cRoadSigns: no sound for the sign: ") + c.why, 0),
              0u)
        << warnings.back();
  }
}

TEST_F(RoadSignsTest, AnUnreadableSoundListIsLikeNone) {
  copyAssets({"images/signs.png"});
  fs::create_directories(root / "resources" / "traffic.json");  // a folder, not a file
  start(false);
  run(1000);
  tapOn(live().begin()->second);
  run(50);
  EXPECT_TRUE(soundEvents().empty());
  EXPECT_EQ(messages("WARN").back(), "cRoadSigns: no sound for the sign: no readable traffic.json");
}

TEST_F(RoadSignsTest, ItemsThatAreNotFileNamesAreSkippedAndTheRestPlay) {
  startWithList(R"(["honk.mp3", 7, "../honk.mp3"])");
  EXPECT_EQ(signs->sounds, std::vector<std::string>{"honk.mp3"});
  auto warnings = messages("WARN");
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0], "cRoadSigns: item 2 of traffic.json is not a file name: 7");
  EXPECT_EQ(warnings[1].rfind("cRoadSigns: item 3 of traffic.json", 0), 0u);
  run(1000);
  tapOn(live().begin()->second);
  run(50);
  ASSERT_EQ(soundEvents().size(), 1u);
  EXPECT_EQ(soundEvents()[0],
            std::pair(std::string("sound.play"), std::string("audio/traffic/honk.mp3")));
}

}  // namespace
}  // namespace vexmap::testing
