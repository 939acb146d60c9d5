/*
 * Drives the car's bonnet and lamps on the virtual clock with the real assets. A pull of the
 * release, or close(), starts a move of 100 ms with its sound, and its end arrives as an
 * onFinishedCarAnim event, which the fixture stores with the time. Flashing runs on two repeating
 * timers, 500 ms for the indicators and 300 ms for the headlights, and is judged by which lamps
 * are visible. run() advances by a span and runTo() to a point in time, so the expected times
 * count from the start of the test.
 */
#include "vexmap/obj/cDodge.h"

#include <gtest/gtest.h>

#include "real_assets_fixture.h"

namespace vexmap {
namespace {

// Opening subtracts 50, as y grows downwards, so the open position is -228.
constexpr double kClosedY = -178;  // the bonnet's placed position
constexpr const char* kOpenSound = "audio/effect/hoodopen.mp3";
constexpr const char* kCloseSound = "audio/effect/hoodclose.mp3";

class DodgeTest : public testing::RealAssetsTest {
 protected:
  void SetUp() override {
    RealAssetsTest::SetUp();
    car = cDodge::build();
    engine->stage().root()->insert(car);
    car->addListener("onFinishedCarAnim", [this](const kiln::Table& event) {
      EXPECT_EQ(event.get("name").asText(), "onFinishedCarAnim");
      finished.push_back({engine->now(), event.get("isOpen").asBool()});
    });
  }

  double bonnetY() const { return car->objs.bonnet->y(); }
  std::vector<std::string> soundsPlayed() const {
    std::vector<std::string> files;
    for (const auto& line : trace.of("sound.play")) files.push_back(line.get("file").asText());
    return files;
  }
  // Which lamps show, in the order l_ind r_ind l_dip r_dip l_main r_main.
  std::vector<bool> lamps() const {
    const auto& o = car->objs;
    std::vector<bool> lit;
    for (const auto& lamp : {o.l_ind, o.r_ind, o.l_dip, o.r_dip, o.l_main, o.r_main})
      lit.push_back(lamp->isVisible());
    return lit;
  }
  std::vector<bool> dark() const { return std::vector<bool>(6, false); }

  struct Finished {
    // The default comparison lets whole lists of reports be checked at once, for time as well as
    // direction.
    double t;
    bool isOpen;
    bool operator==(const Finished&) const = default;
  };
  std::shared_ptr<cDodge> car;
  std::vector<Finished> finished;
};

TEST_F(DodgeTest, TheBonnetOpensFiftyUnitsInAHundredMsWithItsSoundAndASecondPullIsIgnored) {
  car->releaseHood();
  EXPECT_TRUE(car->opening);
  run(50);
  // Halfway is checked with a tolerance, while the end positions must be exact.
  EXPECT_NEAR(bonnetY(), kClosedY - 25, 2);
  car->releaseHood();  // while it moves
  // Runs far past the end of the move at 100 ms, so a second pull that had been queued would show
  // as another sound or report.
  run(450);
  EXPECT_EQ(bonnetY(), kClosedY - 50);
  EXPECT_EQ(soundsPlayed(), std::vector<std::string>{kOpenSound});
  EXPECT_EQ(finished, (std::vector<Finished>{{100, true}}));
  EXPECT_TRUE(car->isOpen);
  EXPECT_FALSE(car->opening);
}

TEST_F(DodgeTest, PullingTheReleaseOfAnOpenBonnetClosesIt) {
  car->releaseHood();
  run(200);
  car->releaseHood();
  EXPECT_TRUE(car->opening);
  run(50);
  EXPECT_NEAR(bonnetY(), kClosedY - 25, 2);
  run(150);
  EXPECT_EQ(bonnetY(), kClosedY);
  EXPECT_EQ(soundsPlayed(), (std::vector<std::string>{kOpenSound, kCloseSound}));
  // The second pull comes at 200 and its move also takes 100 ms, hence 300.
  EXPECT_EQ(finished, (std::vector<Finished>{{100, true}, {300, false}}));
  EXPECT_FALSE(car->isOpen);
  EXPECT_FALSE(car->opening);
}

TEST_F(DodgeTest, APausedCarIgnoresTheReleaseButCloseStillCloses) {
  car->releaseHood();
  run(200);
  car->pause();
  car->releaseHood();
  run(200);
  EXPECT_EQ(bonnetY(), kClosedY - 50);
  EXPECT_EQ(finished.size(), 1u);
  // Called at 400, so its report is due at 500; pause() holds back the release but not this.
  car->close();
  run(200);
  EXPECT_EQ(bonnetY(), kClosedY);
  EXPECT_EQ(soundsPlayed(), (std::vector<std::string>{kOpenSound, kCloseSound}));
  EXPECT_EQ(finished, (std::vector<Finished>{{100, true}, {500, false}}));
  car->resume();
  car->releaseHood();
  run(200);
  EXPECT_EQ(bonnetY(), kClosedY - 50);
}

TEST_F(DodgeTest, ClosingANeverOpenedBonnetMovesNothingButSoundsAndReports) {
  car->close();
  // Looks every 10 ms, because a bonnet that moved and came back would pass a check made only at
  // the end.
  for (int ms = 0; ms < 200; ms += 10) {
    run(10);
    ASSERT_EQ(bonnetY(), kClosedY) << ms;
  }
  EXPECT_EQ(soundsPlayed(), std::vector<std::string>{kCloseSound});
  EXPECT_EQ(finished, (std::vector<Finished>{{100, false}}));
}

TEST_F(DodgeTest, StartingTwiceLeavesOneTimerOfEachKind) {
  auto& timers = engine->timers();
  std::size_t before = timers.pendingCount();
  car->startFlashing();
  // Copies the ids before the second start replaces them, to show below that the old timers were
  // cancelled.
  auto first = std::make_pair(car->indicators.timer, car->headlights.timer);
  car->startFlashing();
  // Compared with the count taken before, since other timers may be pending in the engine.
  EXPECT_EQ(timers.pendingCount(), before + 2);
  EXPECT_FALSE(timers.isPending(first.first));
  EXPECT_FALSE(timers.isPending(first.second));
  EXPECT_TRUE(timers.isPending(car->indicators.timer));
  EXPECT_TRUE(timers.isPending(car->headlights.timer));
  // Two timers of a kind would flip the phase back at once and leave the lamps dark.
  runTo(500);
  EXPECT_EQ(lamps(), (std::vector<bool>{true, true, true, true, false, false}));
}

TEST_F(DodgeTest, FlashingPairsGoTogetherAndDippedAndMainBeamNeverShowTogether) {
  car->startFlashing();
  for (int t = 1; t <= 3000; ++t) {
    runTo(t);
    auto lit = lamps();
    ASSERT_EQ(lit[0], lit[1]) << t;
    ASSERT_EQ(lit[2], lit[3]) << t;
    ASSERT_EQ(lit[4], lit[5]) << t;
    // Neither timer fires at once; then the indicators are lit in odd half-seconds, and the
    // dipped pair in odd 300 ms slots with the main beam in the even ones.
    ASSERT_EQ(lit[0], (t / 500) % 2 == 1) << t;
    // At t = 650 the quotient is 2, so the dipped pair is dark and the main beam lit, while 650 /
    // 500 = 1 keeps the indicators on.
    ASSERT_EQ(lit[2], (t / 300) % 2 == 1) << t;
    // Before 300 the quotient is 0 and even as well, but no tick has come yet, so the main beam
    // needs the extra condition.
    ASSERT_EQ(lit[4], t >= 300 && (t / 300) % 2 == 0) << t;
  }
}

TEST_F(DodgeTest, AStopDarkensEveryLampWhateverThePhases) {
  // One car goes through all four stops and keeps its phases, so the lamps lit differ: the dipped
  // pair at the first stop, the indicators and main beam at the second.
  for (double stopAt : {300.0, 500.0, 600.0, 1000.0}) {
    car->startFlashing();
    run(stopAt);
    EXPECT_NE(lamps(), dark()) << stopAt;
    car->stopFlashing();
    EXPECT_EQ(lamps(), dark()) << stopAt;
    // Spans several periods of both timers; one that had survived the stop would light a lamp
    // again.
    run(2000);
    EXPECT_EQ(lamps(), dark()) << stopAt;
    // 0 is the id that stands for no timer.
    EXPECT_EQ(car->indicators.timer, 0u);
    EXPECT_EQ(car->headlights.timer, 0u);
  }
}

TEST_F(DodgeTest, AStopKeepsThePhasesSoAGroupLitLastLightsAtItsSecondTick) {
  car->startFlashing();
  runTo(500);  // indicators lit (state 1), headlights dipped (state 1)
  car->stopFlashing();
  // Both timers count anew from 500, so the headlights tick at 800 and the indicators at 1000 and
  // 1500.
  car->startFlashing();
  runTo(800);  // first headlight tick of the new run: to state 0, main beam
  EXPECT_EQ(lamps(), (std::vector<bool>{false, false, false, false, true, true}));
  runTo(1000);  // first indicator tick: to state 0, dark
  EXPECT_FALSE(lamps()[0]);
  runTo(1500);
  EXPECT_TRUE(lamps()[0]);
}

TEST_F(DodgeTest, PauseDarkensTheLampsAndResumeLeavesThemDarkUntilTheNextStart) {
  car->startFlashing();
  runTo(600);
  car->pause();
  EXPECT_EQ(lamps(), dark());
  car->resume();
  runTo(3000);
  EXPECT_EQ(lamps(), dark());
  car->startFlashing();
  // The start at 3000 puts the first headlight tick at exactly 3300.
  runTo(3300);
  EXPECT_NE(lamps(), dark());
}

}  // namespace
}  // namespace vexmap
