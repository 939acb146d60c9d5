#include "vexmap/obj/cNagger.h"

#include <gtest/gtest.h>

#include "nag_app_fixture.h"

namespace vexmap {
namespace {

constexpr double kDelay = 300;  // the buttons' press delay

class NaggerTest : public testing::NagAppTest {
 protected:
  void SetUp() override {
    NagAppTest::SetUp();
    nagger = makeNagger();
    runTo(1000);  // the car has sunk out of view and the dashboard rests
    trace.lines.clear();
  }

  std::shared_ptr<cNagger> makeNagger() {
    auto made = cNagger::create();
    engine->stage().root()->insert(made);
    for (const char* name : {"onStartedNag", "onNagComplete", "onFinishedCarAnim"})
      made->addListener(name, [this](const kiln::Table& event) {
        events.push_back({engine->now(), event.get("name").asText(), event.get("isOpen").asBool()});
      });
    return made;
  }

  // Taps a control by its automation id, as a script does; answers the time of the tap.
  double tapId(const std::string& id) {
    double at = engine->now();
    script("tap-id " + id);
    return at;
  }
  // The time of the first sound line of a kind whose file starts with `prefix`, or -1.
  double soundAt(const std::string& ev, const std::string& prefix) const {
    for (const auto& line : linesOf(ev))
      if (line.file.rfind(prefix, 0) == 0) return line.t;
    return -1;
  }
  bool anyLampLit() const {
    const auto& o = car()->objs;
    for (const auto& lamp : {o.l_ind, o.r_ind, o.l_dip, o.r_dip, o.l_main, o.r_main})
      if (lamp->isVisible()) return true;
    return false;
  }
  const std::shared_ptr<cDodge>& car() const { return nagger->objs.car; }
  double carY() const { return car()->y(); }  // the car's centre while it moves
  double dashY() const { return nagger->objs.dash->y(); }
  double restY() const { return nagger->objs.dashY; }
  double bottom() const { return utility::Screen().h; }
  double middle() const { return utility::Screen().Centre.y; }

  struct Event {
    double t;
    std::string name;
    bool isOpen;
    bool operator==(const Event&) const = default;
  };
  friend std::ostream& operator<<(std::ostream& out, const Event& e) {
    return out << e.t << " " << e.name << (e.isOpen ? " open" : "");
  }
  std::shared_ptr<cNagger> nagger;
  std::vector<Event> events;
};

TEST_F(NaggerTest, TheDashboardAndTheCarArePlacedForTheScreen) {
  struct Case {
    double w, h;
  } cases[] = {{480, 800}, {800, 480}, {320, 480}, {1024, 768}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.w)) + "x" + std::to_string(int(c.h)));
    // A new run for each screen: one nagger listens to the run's nag sounds.
    nagger.reset();
    resetModules();
    startLog(DEBUG__INFO);
    loadModules();
    utility::Screen() = {.w = c.w, .h = c.h, .Centre = {c.w / 2, c.h / 2}};
    auto made = makeNagger();
    const auto& o = made->objs;
    double scale = std::min(1.0, c.w / 607);
    EXPECT_DOUBLE_EQ(o.dash->xScale(), scale);
    EXPECT_DOUBLE_EQ(o.dash->yScale(), scale);
    // The panel is centred, and the wheel's centre lies on the bottom edge (within the half
    // unit by which the wheel picture is wider than it is high).
    kiln::Bounds panel = o.dash->objects.at("dash")->contentBounds();
    EXPECT_NEAR(panel.centre().x, c.w / 2, 1e-9);
    EXPECT_NEAR(o.dash->objects.at("wheel")->contentBounds().centre().y, c.h, 0.5);
    EXPECT_EQ(o.dashY, o.dash->y());
    // The bonnet button near the panel's right end, the nag button one bonnet-button width to
    // the left of its centre and a little higher, both wholly on the panel.
    kiln::Bounds hood = o.hoodRelease->contentBounds(), nag = o.button->contentBounds();
    EXPECT_GT(hood.centre().x, panel.xMin + 0.75 * panel.width());
    EXPECT_NEAR(nag.centre().x, hood.centre().x - hood.width(), 1e-9);
    EXPECT_LT(nag.centre().y, hood.centre().y);
    for (const auto& b : {hood, nag}) {
      EXPECT_GE(b.xMin, panel.xMin);
      EXPECT_LE(b.xMax, panel.xMax);
      EXPECT_GE(b.yMin, panel.yMin);
      EXPECT_LE(b.yMax, std::min(panel.yMax, c.h));
    }
    // The car stands 80% of the screen wide (70% sideways) on the bottom edge, and then sinks
    // out of view.
    kiln::Bounds body = o.car->contentBounds();
    EXPECT_NEAR(body.width(), (c.w > c.h ? 0.7 : 0.8) * c.w, 1e-9);
    EXPECT_NEAR(body.yMax, c.h, 1e-9);
    EXPECT_NEAR(body.centre().x, c.w / 2, 1e-9);
    ASSERT_EQ(made->numChildren(), 2u);  // the car over the dashboard
    EXPECT_EQ(made->child(0), o.dash);
    EXPECT_EQ(made->child(1), o.car);
    run(400);
    EXPECT_FALSE(o.car->isVisible());
    EXPECT_NEAR(o.car->y(), c.h, 1e-9);
    EXPECT_EQ(o.dash->y(), o.dashY);
    made->removeSelf();
  }
}

TEST_F(NaggerTest, ATapRaisesTheCarAndThenPlaysADirectionAndANagWhileTheLampsFlash) {
  const auto& button = nagger->objs.button;
  double t = tapId("nagButton");
  runTo(t + kDelay - 1);
  EXPECT_TRUE(button->getToggled());  // the pressed picture, for the whole delay
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(dashY(), restY());
  runTo(t + kDelay);
  EXPECT_FALSE(button->getToggled());
  EXPECT_TRUE(button->paused);
  EXPECT_TRUE(nagger->playing);
  EXPECT_EQ(events, (std::vector<Event>{{t + kDelay, "onStartedNag", false}}));
  EXPECT_TRUE(car()->isVisible());
  EXPECT_EQ(carY(), bottom() + 300);
  // The clips load as the car begins to rise, not at the first step.
  ASSERT_TRUE(nagger->oNagSounds->next);
  ASSERT_EQ(nagger->oNagSounds->next->loaded.size(), 2u);
  const std::string direction = nagger->oNagSounds->next->loaded[0]->file;
  runTo(t + kDelay + 50);
  EXPECT_GT(dashY(), restY());
  EXPECT_LT(dashY(), restY() + 300);
  runTo(t + kDelay + 100);  // the dashboard has dropped; the car rises now
  EXPECT_EQ(dashY(), restY() + 300);
  EXPECT_EQ(carY(), bottom() + 300);
  runTo(t + kDelay + 299);
  EXPECT_GT(carY(), middle());
  EXPECT_TRUE(linesOf("sound.play").empty());
  runTo(t + kDelay + 300);
  EXPECT_EQ(carY(), middle());
  // One report of the nag, then the direction, then the nag.
  auto lines = soundsAndAnalytics();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].ev, "analytics");
  EXPECT_EQ(lines[0].file.rfind("playing Nag:", 0), 0u);
  EXPECT_EQ(lines[1].ev, "sound.play");
  EXPECT_EQ(lines[1].t, t + kDelay + 300);
  EXPECT_EQ(lines[1].file, direction);
  EXPECT_FALSE(nagger->oNagSounds->next);
  std::string nag = "audio/nags/" + lines[0].file.substr(std::string("playing Nag:").size());
  runTo(t + kDelay + 300 + 300);
  EXPECT_TRUE(car()->objs.l_dip->isVisible());
  runTo(t + kDelay + 300 + 500);
  EXPECT_TRUE(car()->objs.l_ind->isVisible());
  while (soundAt("sound.play", "audio/nags/") < 0 && engine->now() < t + 20000) run(10);
  EXPECT_EQ(linesOf("sound.play").back().file, nag);
  EXPECT_EQ(soundAt("sound.play", "audio/nags/"), soundAt("sound.end", "audio/directions/"));
  EXPECT_EQ(linesOf("analytics").size(), 1u);
}

TEST_F(NaggerTest, TurnsThatRunLateDelayTheFirstStepOnlyByTheLastOnesLateness) {
  // On the real clock each timer runs a little after it was due; each step of the nag counts
  // from when the step before it was due, so the lateness does not add up along the way.
  auto& clock = static_cast<kiln::VirtualClock&>(engine->clock());
  constexpr double kLate = 2;
  double t = tapId("nagButton");
  while (linesOf("sound.play").empty() && engine->now() < t + 2000) {
    auto due = engine->timers().nextDue();
    ASSERT_TRUE(due);
    clock.advanceTo(*due + kLate);
    engine->loop().turn();
  }
  ASSERT_FALSE(linesOf("sound.play").empty());
  EXPECT_EQ(linesOf("sound.play")[0].t, t + kDelay + 300 + kLate);
}

TEST_F(NaggerTest, AfterTheNagTheCarSinksInAHundredAndFiftyMsAndTheDashboardReturnsInTwoHundred) {
  double t = tapId("nagButton");
  runTo(t + 1000);
  while (nagger->playing && engine->now() < t + 20000) run(1);
  double end = soundAt("sound.end", "audio/nags/");
  ASSERT_GT(end, t + 1000);
  EXPECT_NEAR(engine->now(), end, 1);
  EXPECT_FALSE(anyLampLit());
  EXPECT_FALSE(nagger->objs.button->paused);
  EXPECT_EQ(events, (std::vector<Event>{{t + kDelay, "onStartedNag", false},
                                        {end, "onNagComplete", false}}));
  runTo(end + 149);
  EXPECT_TRUE(car()->isVisible());
  EXPECT_LT(carY(), bottom());
  runTo(end + 150);
  EXPECT_EQ(carY(), bottom());
  EXPECT_FALSE(car()->isVisible());
  EXPECT_EQ(dashY(), restY() + 300);
  runTo(end + 349);
  EXPECT_GT(dashY(), restY());
  runTo(end + 350);
  EXPECT_EQ(dashY(), restY());
  // The button takes the next nag.
  tapId("nagButton");
  run(kDelay);
  EXPECT_EQ(events.back().name, "onStartedNag");
  EXPECT_TRUE(nagger->playing);
}

TEST_F(NaggerTest, ARequestWhileANagPlaysOnlySendsStarted) {
  double t = tapId("nagButton");
  runTo(t + 1000);
  tapId("nagButton");  // the paused button ignores it
  EXPECT_FALSE(nagger->objs.button->getToggled());
  run(kDelay + 10);
  EXPECT_EQ(events.size(), 1u);
  nagger->objs.button->notify(kiln::Table{{"name", "onNagRequest"}});
  run(1);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].name, "onStartedNag");
  run(1000);
  EXPECT_EQ(carY(), middle());
  EXPECT_EQ(dashY(), restY() + 300);
  EXPECT_EQ(linesOf("analytics").size(), 1u);
  EXPECT_EQ(linesOf("sound.stop").size(), 0u);
}

TEST_F(NaggerTest, PausedDuringTheRiseTheNagStillPlaysAndTheCarSinksButNoEndIsSent) {
  double t = tapId("nagButton");
  runTo(t + kDelay + 150);
  nagger->pause();
  runTo(t + kDelay + 300);
  EXPECT_EQ(soundAt("sound.play", "audio/directions/"), t + kDelay + 300);
  runTo(t + kDelay + 600);
  EXPECT_TRUE(anyLampLit());
  while (nagger->playing && engine->now() < t + 20000) run(1);
  double end = engine->now();
  EXPECT_GT(soundAt("sound.end", "audio/nags/"), 0);
  runTo(end + 350);
  EXPECT_FALSE(car()->isVisible());
  EXPECT_EQ(dashY(), restY());
  EXPECT_TRUE(nagger->paused);
  EXPECT_EQ(events, (std::vector<Event>{{t + kDelay, "onStartedNag", false}}));
}

TEST_F(NaggerTest, ANagDroppedDuringTheRiseLeavesItsClipsForTheNextOne) {
  double t = tapId("nagButton");
  runTo(t + kDelay + 150);
  ASSERT_TRUE(nagger->oNagSounds->next);
  const auto loaded = nagger->oNagSounds->next->loaded;
  nagger->dropNag();  // the options overlay came up
  runTo(t + 2000);
  EXPECT_TRUE(linesOf("sound.play").empty());
  nagger->resume();
  double again = tapId("nagButton");
  runTo(again + kDelay);
  ASSERT_TRUE(nagger->oNagSounds->next);
  EXPECT_EQ(nagger->oNagSounds->next->loaded, loaded);
  runTo(again + kDelay + 300);
  ASSERT_EQ(linesOf("sound.play").size(), 1u);
  EXPECT_EQ(linesOf("sound.play")[0].t, again + kDelay + 300);
  EXPECT_EQ(linesOf("sound.play")[0].file, loaded[0]->file);
}

TEST_F(NaggerTest, PausedDuringTheClipsTheSoundStopsAtOnceAndResumeLetsTheNextNagBringAllBack) {
  double t = tapId("nagButton");
  runTo(t + 1000);
  nagger->pause();
  EXPECT_EQ(linesOf("sound.stop").size(), 1u);
  EXPECT_FALSE(anyLampLit());
  for (const char* id : {"nagButton", "hoodRelease"}) tapId(id);  // both ignore taps
  run(20000);
  EXPECT_EQ(events.size(), 1u);
  EXPECT_EQ(carY(), middle());  // nothing lowers the car of a stopped nag
  EXPECT_EQ(soundAt("sound.play", "audio/effect/"), -1);
  nagger->resume();
  EXPECT_FALSE(nagger->playing);
  double again = tapId("nagButton");
  runTo(again + kDelay + 100);
  EXPECT_EQ(dashY(), restY() + 600);  // it drops from where it was
  while (nagger->playing && engine->now() < again + 20000) run(1);
  run(350);
  EXPECT_EQ(dashY(), restY());
  EXPECT_FALSE(car()->isVisible());
  EXPECT_EQ(events.back().name, "onNagComplete");
}

TEST_F(NaggerTest, TheBonnetReleaseRaisesTheCarAndOpensItAndClosingLowersTheCar) {
  double t = tapId("hoodRelease");
  runTo(t + kDelay);
  EXPECT_TRUE(car()->isVisible());
  EXPECT_FALSE(nagger->playing);
  EXPECT_FALSE(nagger->objs.button->paused);
  runTo(t + kDelay + 300);
  EXPECT_EQ(carY(), middle());
  EXPECT_EQ(soundAt("sound.play", "audio/effect/hoodopen.mp3"), t + kDelay + 300);
  runTo(t + 2000);
  EXPECT_EQ(events, (std::vector<Event>{{t + kDelay + 400, "onFinishedCarAnim", true}}));
  EXPECT_EQ(carY(), middle());
  nagger->closeNagger();
  EXPECT_EQ(soundAt("sound.play", "audio/effect/hoodclose.mp3"), t + 2000);
  runTo(t + 2100);
  EXPECT_EQ(events.back(), (Event{t + 2100, "onFinishedCarAnim", false}));
  runTo(t + 2250);
  EXPECT_EQ(carY(), bottom());
  EXPECT_FALSE(car()->isVisible());
  runTo(t + 2450);
  EXPECT_EQ(dashY(), restY());
  EXPECT_EQ(events.size(), 2u);
}

TEST_F(NaggerTest, TheWheelFollowsTheScriptsTiltExceptWhilePaused) {
  auto wheel = nagger->objs.dash->objects.at("wheel");
  struct Case {
    const char* tilt;
    double rotation;
  } cases[] = {{"0 -1", 360}, {"1 0", 270}, {"-1 0", 90}, {"0 1", 180}};
  for (const auto& c : cases) {
    script(std::string("tilt ") + c.tilt);
    EXPECT_DOUBLE_EQ(wheel->rotation(), c.rotation) << c.tilt;
  }
  nagger->pause();
  script("tilt 1 0");
  EXPECT_DOUBLE_EQ(wheel->rotation(), 180);
  nagger->resume();
  script("tilt 1 0");
  EXPECT_DOUBLE_EQ(wheel->rotation(), 270);
}

}  // namespace
}  // namespace vexmap
