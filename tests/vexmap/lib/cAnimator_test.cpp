/*
 * Drives a step-by-step animator and checks where its objects stand and at what engine time its
 * completion event arrives. A test fills the animator with add(), starts it with go(), moves time
 * on with run() or turnAt(), and then reads the box and the `completions` list. A step marked wait
 * holds back what follows until its tween ends, waitSFX also waits for its sound, and a step with
 * neither lets the next one start beside it.
 */
#include "vexmap/lib/cAnimator.h"

#include <gtest/gtest.h>

#include "kiln/display/shapes.h"
#include "sound_fixture.h"

namespace vexmap {
namespace {

using testing::kLong;
using testing::kShort;
using testing::SoundTest;
using testing::thrown;

class AnimatorTest : public SoundTest {
 protected:
  std::shared_ptr<kiln::Rect> box = std::make_shared<kiln::Rect>(10, 10);
  std::vector<double> completions;

  // The same name goes to the animator and to the listener, so the two agree. The listener holds a
  // raw `this`, so it must not fire after the fixture is gone.
  std::shared_ptr<cAnimator> animator(const char* eventName = "onFinishedAnim") {
    auto a = cAnimator::create();
    a->eventName = eventName;
    a->addListener(eventName, [this](const kiln::Table&) { completions.push_back(engine->now()); });
    return a;
  }
  // One turn at exactly `ms`.
  void turnAt(double ms) {
    // advanceTo() takes an absolute time. A single turn leaves an event queued during it
    // undelivered, which lets a test look between the end of a tween and its completion event.
    clock->advanceTo(ms);
    engine->loop().turn();
  }
};

TEST_F(AnimatorTest, SetupThenTwoWaitedTweensRunInTurnAndCompleteOnTheTurnAfterTheLast) {
  auto a = animator();
  a->add(box, {.x = 5, .alpha = 0.5}, cAnimOptions{.isSetup = true});
  a->add(box, {.x = 105, .time = 100}, cAnimOptions{.wait = true});
  a->add(box, {.y = 50, .time = 200}, cAnimOptions{.wait = true});
  box->setVisible(false);
  a->go();
  EXPECT_EQ(box->x(), 5);  // the setup step is applied at once, and shows the object
  EXPECT_EQ(box->alpha(), 0.5);
  EXPECT_TRUE(box->isVisible());
  run(50);
  EXPECT_GT(box->x(), 5);
  EXPECT_EQ(box->y(), 0);  // B waits for A
  run(100);
  EXPECT_EQ(box->x(), 105);
  EXPECT_GT(box->y(), 0);
  // 50 + 100 + 149 puts the clock at 299, one short of the end of B at 100 + 200 = 300.
  run(149);
  turnAt(300);  // B ends in this turn ...
  EXPECT_EQ(box->y(), 50);
  EXPECT_TRUE(a->completed());
  EXPECT_TRUE(completions.empty());
  engine->loop().turn();  // ... and the completion event arrives in the next
  EXPECT_EQ(completions, std::vector<double>{300});
}

TEST_F(AnimatorTest, ALastStepNotWaitedForCompletesWhileItsTweenRuns) {
  auto a = animator();
  a->add(box, {.x = 100, .time = 100}, cAnimOptions{.wait = true});
  a->add(box, {.xScale = 2, .time = 500}, cAnimOptions{});
  a->go();
  // The waited tween ends at 100 and lets the 500 long one start. That one is last and not waited
  // for, so the completion is stamped 100 while it has barely begun.
  run(101);
  EXPECT_EQ(completions, std::vector<double>{100});
  EXPECT_EQ(engine->transitions().runningCount(), 1u);
  EXPECT_LT(box->xScale(), 2);
}

TEST_F(AnimatorTest, StepsNotWaitedForStartTogetherWithTheNext) {
  auto other = std::make_shared<kiln::Rect>(10, 10);
  auto a = animator();
  a->add(box, {.x = 100, .time = 100}, cAnimOptions{});
  a->add(other, {.x = 100, .time = 100}, cAnimOptions{.wait = true});
  a->go();
  run(50);
  EXPECT_EQ(box->x(), other->x());
  EXPECT_GT(box->x(), 0);
}

TEST_F(AnimatorTest, AWaitSfxStepReportsWhenTheLaterOfItsTweenAndItsSoundEnds) {
  struct Case {
    double tweenTime;
    const char* sound;
  } cases[] = {{100, kLong}, {5000, kShort}};
  for (const auto& c : cases) {
    completions.clear();
    // Engine time carries on from one case to the next, so the end is measured from the start of
    // this one.
    double start = engine->now();
    auto a = animator();
    a->add(box, {.rotation = 45, .time = c.tweenTime},
           cAnimOptions{.waitSFX = true, .sfx = c.sound});
    a->add(box, {.rotation = 0}, cAnimOptions{.isSetup = true});
    a->go();
    run(6000);
    ASSERT_EQ(completions.size(), 1u) << c.sound;
    EXPECT_EQ(completions[0] - start, std::max(c.tweenTime, duration(c.sound))) << c.sound;
    EXPECT_EQ(box->rotation(), 0);
  }
}

TEST_F(AnimatorTest, StoppedSoundsLeaveTheSequenceUnfinished) {
  auto a = animator();
  a->add(box, {.x = 10, .time = 100}, cAnimOptions{.waitSFX = true, .sfx = kLong});
  a->go();
  run(200);
  // The tween ended at 100, so the sound alone holds the step open. Stopping it does not count as
  // its end, and the completion does not come.
  a->stopSounds();
  run(5000);
  EXPECT_TRUE(completions.empty());
  EXPECT_EQ(trace.of("sound.stop").size(), 1u);
}

TEST_F(AnimatorTest, GoWithoutStepsLogsAnErrorAndNeverCompletes) {
  auto a = animator();
  a->go();
  run(1000);
  EXPECT_EQ(messages("ERROR"), std::vector<std::string>{"no transitions to animate"});
  EXPECT_TRUE(completions.empty());
}

TEST_F(AnimatorTest, MisuseIsReportedAndAMissingTimeWarnsOncePerRun) {
  auto a = cAnimator::create();
  EXPECT_EQ(thrown([&] { a->add(box, {}, std::nullopt); }),
            "no options cAnimator.add called instead of cAnimator:add");
  EXPECT_EQ(thrown([&] { a->add(nullptr, {}, cAnimOptions{}); }),
            "cAnimator - attempt to add empty object");
  auto b = animator();
  b->add(box, {.x = 1}, cAnimOptions{.isSetup = true});
  b->add(box, {.x = 2}, cAnimOptions{.wait = true});
  // Both b and c add a waited or plain step without a time, yet a single warning is logged for the
  // whole run.
  auto c = animator("onOther");
  c->add(box, {.y = 2}, cAnimOptions{});
  EXPECT_EQ(messages("WARN"),
            std::vector<std::string>{"cAnimator:add no time set - using default"});
  b->go();
  run(499);
  EXPECT_TRUE(completions.empty());
  run(2);
  EXPECT_EQ(completions, std::vector<double>{500});  // the default duration
}

TEST_F(AnimatorTest, WithoutItsOwnNameTheEventIsOnComplete) {
  auto a = cAnimator::create();
  bool heard = false;
  a->addListener("onComplete", [&](const kiln::Table& e) {
    heard = e.get("name").asText() == "onComplete" && e.size() == 1;
  });
  a->add(box, {.x = 1, .time = 10}, cAnimOptions{.wait = true});
  a->go();
  run(20);
  EXPECT_TRUE(heard);
}

TEST_F(AnimatorTest, TwoStopSoundsInARowLeaveASoundStartedAfterTheFirstAlone) {
  auto a = animator();
  a->add(box, {.x = 10, .time = 100}, cAnimOptions{.waitSFX = true, .sfx = kLong});
  a->go();
  run(200);
  a->stopSounds();
  auto next = cSoundPlayer::play({kShort});
  // The first stop already dealt with this animator's sound, so this call has to leave the newer
  // one on its channel: the trace still holds one stop.
  a->stopSounds();
  run(10);
  EXPECT_NE(next->channel(), 0);
  EXPECT_EQ(trace.of("sound.stop").size(), 1u);
}

TEST_F(AnimatorTest, AStepWaitingForASoundItDoesNotHaveIsAPlainWaitedStep) {
  auto a = animator();
  a->add(box, {.x = 100, .time = 100}, cAnimOptions{.wait = true, .waitSFX = true});
  a->add(box, {.y = 50, .time = 100}, cAnimOptions{.wait = true});
  a->go();
  run(150);
  EXPECT_EQ(box->x(), 100);
  EXPECT_GT(box->y(), 0);  // the next step started when the first tween ended
  run(100);
  EXPECT_EQ(completions, std::vector<double>{200});
}

}  // namespace
}  // namespace vexmap
