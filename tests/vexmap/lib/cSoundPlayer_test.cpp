/*
 * Plays lists of real clips on the virtual clock and compares what was heard, when, and who was
 * told of it. A test starts a player, moves time on with run(), then reads the sound lines of the
 * trace, the listener's calls and the INFO log. Expected times are sums of the durations probed
 * from the files, so they follow the assets if those are replaced. The clip notices sit in static
 * state and must be emptied by the test that sets them.
 */
#include "vexmap/lib/cSoundPlayer.h"

#include <gtest/gtest.h>

#include <functional>

#include "sound_fixture.h"

namespace vexmap {
namespace {

using testing::kHorn;
using testing::kLong;
using testing::kShort;
using testing::SoundTest;
using testing::thrown;
using Line = std::tuple<double, std::string, std::string>;

TEST_F(SoundTest, TwoClipsPlayBackToBackAndTheListenerIsToldOnceAfterTheSecond) {
  double a = duration(kShort), b = duration(kHorn);
  std::vector<std::pair<double, bool>> told;
  auto player =
      cSoundPlayer::play({kShort, kHorn}, cListener([&](const kiln::Table& record) {
                           told.emplace_back(engine->now(), record.get("completed").asBool());
                         }));
  // The extra second would bring out a second report or a further play after the list has ended.
  run(a + b + 1000);
  // The horn starts at exactly a, the instant the first clip ends: a gap of even one millisecond
  // between clips would fail here.
  EXPECT_EQ(sounds(), (std::vector<Line>{{0, "sound.play", kShort},
                                         {a, "sound.end", kShort},
                                         {a, "sound.play", kHorn},
                                         {a + b, "sound.end", kHorn}}));
  EXPECT_EQ(told, (std::vector<std::pair<double, bool>>{{a + b, true}}));
  EXPECT_TRUE(player->files().empty());
  player->stop();  // after the end: nothing happens, nothing is logged
  EXPECT_TRUE(messages("INFO").empty());
}

TEST_F(SoundTest, AnObjectListenerHasItsOnCompleteCalled) {
  auto listener = std::make_shared<cReceiver>();
  int calls = 0;
  // An object listener's method is handed nil, not the record with "completed" that a function
  // listener reads.
  listener->defineMethod("onComplete", [&](const kiln::Value& arg) {
    EXPECT_TRUE(arg.isNil());
    ++calls;
    return kiln::Value();
  });
  cSoundPlayer::play({kHorn, kHorn}, cListener(listener));
  run(2 * duration(kHorn) + 10);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(trace.of("sound.play").size(), 2u);  // the same file twice in a row
}

TEST_F(SoundTest, StopDuringTheFirstOfTwoPlaysNoMoreAndTellsNobody) {
  double a = duration(kShort);
  int told = 0;
  auto held = std::make_shared<int>(0);  // what the listener holds: let go of at the stop
  std::weak_ptr<int> heldSeen = held;
  // Moving held into the closure leaves no owner in the test itself, so the weak pointer expires
  // only once the player has let go of its listener.
  auto player = cSoundPlayer::play(
      {kShort, kHorn}, cListener([&, held = std::move(held)](const kiln::Table&) { ++told; }));
  run(a / 2);
  EXPECT_FALSE(heldSeen.expired());
  player->stop();
  EXPECT_TRUE(heldSeen.expired());
  // Long enough for both clips to have played out, so a late completion or a start of the horn
  // would show in the trace.
  run(5000);
  EXPECT_EQ(sounds(),
            (std::vector<Line>{{0, "sound.play", kShort}, {a / 2, "sound.stop", kShort}}));
  EXPECT_EQ(told, 0);
  EXPECT_TRUE(player->stopped());
  EXPECT_EQ(messages("INFO"), std::vector<std::string>{"stopping sounds on channel 1"});
}

TEST_F(SoundTest, ALoopedListRepeatsUntilStoppedAndNeverTellsItsListener) {
  double d = duration(kShort);
  int told = 0;
  auto player =
      cSoundPlayer::play({kShort}, cListener([&](const kiln::Table&) { ++told; }), /*looped=*/true);
  // Plays begin at 0, d, 2d and 3d, so 3.5d falls in the middle of the fourth; the 10d after the
  // stop would add more if the loop went on.
  run(3.5 * d);
  EXPECT_EQ(trace.of("sound.play").size(), 4u);
  player->stop();
  run(10 * d);
  EXPECT_EQ(trace.of("sound.play").size(), 4u);
  EXPECT_EQ(told, 0);
}

TEST_F(SoundTest, AClipMissingOnDiskStillCompletesSoNothingWaitsForEver) {
  int told = 0;
  cSoundPlayer::play({"audio/nags/nowhere.mp3", kShort},
                     cListener([&](const kiln::Table&) { ++told; }));
  // Only one millisecond more than the short clip lasts: the missing file has to give way almost
  // at once for the list to complete in time.
  run(duration(kShort) + 1);
  EXPECT_EQ(told, 1);
  EXPECT_EQ(thrown([] { cSoundPlayer::play({}); }), "no Files to play");
}

TEST_F(SoundTest, AStopAfterThePlayerIsDoneLeavesTheNextSoundOnItsChannelAlone) {
  struct Case {
    // Serves as the failure message and also picks the number of INFO lines expected at the end of
    // the case.
    const char* how;
    std::function<void(cSoundPlayer&)> finish;
  } cases[] = {
      {"stopped", [](cSoundPlayer& p) { p.stop(); }},
      {"played out", [this](cSoundPlayer&) { run(duration(kShort) + 1); }},
  };
  for (const auto& c : cases) {
    // The INFO count below is per case, so what the case before logged, its closing stop included,
    // has to be gone.
    trace.lines.clear();
    auto first = cSoundPlayer::play({kShort});
    c.finish(*first);
    auto next = cSoundPlayer::play({kLong});
    ASSERT_EQ(next->channel(), 1) << c.how;  // the channel the first player had
    // The first player is done and its channel now belongs to the next one. Were it still to act
    // on channel 1, it would silence the long clip.
    first->stop();
    first->stop();
    EXPECT_TRUE(engine->audio().isPlaying(1)) << c.how;
    run(100);
    EXPECT_EQ(next->channel(), 1) << c.how;
    // The one line of the "stopped" case comes from finish; the two late stops add none in either
    // case.
    EXPECT_EQ(messages("INFO").size(), c.how == std::string("stopped") ? 1u : 0u) << c.how;
    // Frees channel 1, which the next case expects its players to get.
    next->stop();
    run(100);
  }
}

// The clip notices: each file's start as it is played and its end as it ends on its own or is
// stopped, once each (the stopped play's late completion tells nothing more), in step with the
// trace's sound lines.
TEST_F(SoundTest, EachFilesStartAndEndAreToldOnceAsTheyHappen) {
  std::vector<Line> told;
  // The callbacks hold references to told, a local, and outlive this statement in the static
  // state; hence the reset before the test returns.
  cSoundPlayer::state().clipNotice = {
      .started = [&](const std::string& f) { told.emplace_back(engine->now(), "started", f); },
      .ended = [&](const std::string& f) { told.emplace_back(engine->now(), "ended", f); }};
  double a = duration(kShort);
  cSoundPlayer::play({kShort, kLong});
  run(a + 50);
  auto stopped = cSoundPlayer::play({kHorn});
  stopped->stop();
  // Outlasts the rest of the long clip and the time the stopped horn would have taken, so a second
  // "ended" for the horn would be caught.
  run(5000);
  cSoundPlayer::state().clipNotice = {};
  double b = duration(kLong);
  EXPECT_EQ(told, (std::vector<Line>{{0, "started", kShort},
                                     {a, "ended", kShort},
                                     {a, "started", kLong},
                                     {a + 50, "started", kHorn},
                                     {a + 50, "ended", kHorn},
                                     {a + b, "ended", kLong}}));
}

}  // namespace
}  // namespace vexmap
