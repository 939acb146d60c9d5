/*
 * Plays nag sequences on the test engine and checks them against the trace of sound and analytics
 * lines. playRandom() reports the nag, plays a direction clip and then the nag, and sends
 * onNagSoundComplete at the end; prepare() may draw and load that sequence beforehand into next.
 * One cNaggerSounds object serves the whole test, so its playing, player and next fields decide
 * what each further call does.
 */
#include "vexmap/obj/cNaggerSounds.h"

#include <gtest/gtest.h>

#include "nag_app_fixture.h"
#include "vexmap/obj/cNagData.h"

namespace vexmap {
namespace {

class NaggerSoundsTest : public testing::NagAppTest {
 protected:
  void SetUp() override {
    NagAppTest::SetUp();
    sounds = cNaggerSounds::get();
    // Stores the engine time of each end event, so tests can check both how many were sent and
    // when.
    sounds->addListener("onNagSoundComplete",
                        [this](const kiln::Table&) { completions.push_back(engine->now()); });
  }
  // Joins folder and name with nothing between, the same way the played path is formed.
  static bool isClipOf(const kiln::List& clips, const std::string& folder,
                       const std::string& file) {
    for (const auto& clip : clips)
      if (folder + clip["name"].asText() == file) return true;
    return false;
  }

  std::shared_ptr<cNaggerSounds> sounds;
  std::vector<double> completions;
};

TEST_F(NaggerSoundsTest, ADirectionThenANagPlayAfterTheNagIsReportedAndTheEndIsSentOnce) {
  // Three rounds on one object show that a finished sequence leaves nothing behind that would
  // block or double the next.
  for (int round = 0; round < 3; ++round) {
    trace.lines.clear();
    completions.clear();
    ASSERT_TRUE(sounds->playRandom());
    EXPECT_TRUE(sounds->playing);
    run(20000);
    auto lines = soundsAndAnalytics();
    // Report, direction start and end, nag start and end; the indexes below rely on exactly these
    // five.
    ASSERT_EQ(lines.size(), 5u) << round;
    EXPECT_EQ(lines[0].ev, "analytics");
    ASSERT_EQ(lines[0].file.rfind("playing Nag:", 0), 0u);
    // "playing Nag:sheep.mp3" would leave "sheep.mp3", which ties the report to the clip played
    // later.
    std::string nagName = lines[0].file.substr(std::string("playing Nag:").size());
    EXPECT_EQ(lines[1].ev, "sound.play");
    const kiln::Value& data = cNagData::data();
    EXPECT_TRUE(isClipOf(data["directions"].asList(), "audio/directions/", lines[1].file))
        << lines[1].file;
    EXPECT_EQ(lines[2].ev, "sound.end");
    EXPECT_EQ(lines[3].ev, "sound.play");
    EXPECT_EQ(lines[3].file, "audio/nags/" + nagName);
    EXPECT_EQ(lines[3].t, lines[2].t);  // the nag follows the direction at once
    EXPECT_EQ(lines[4].ev, "sound.end");
    // Comparing with a one-element list checks two things: a single event, sent at the moment the
    // nag clip ends.
    EXPECT_EQ(completions, std::vector<double>{lines[4].t});
    EXPECT_FALSE(sounds->playing);
    EXPECT_EQ(messages("INFO"), std::vector<std::string>{"playing random"});
  }
}

TEST_F(NaggerSoundsTest, ACallWhileASequencePlaysStartsNothing) {
  auto first = sounds->playRandom();
  run(100);
  // A refused call returns null and leaves the running player in place, so the first sequence
  // still completes.
  EXPECT_EQ(sounds->playRandom(), nullptr);
  EXPECT_EQ(sounds->player, first);
  run(20000);
  EXPECT_EQ(linesOf("analytics").size(), 1u);
  EXPECT_EQ(linesOf("sound.play").size(), 2u);
  EXPECT_EQ(completions.size(), 1u);
  EXPECT_TRUE(sounds->playRandom());  // once it has ended, the next one starts
}

TEST_F(NaggerSoundsTest, AStoppedSequenceEndsAtOnceWithoutItsEvent) {
  sounds->stop();  // nothing plays yet: nothing to stop
  EXPECT_TRUE(linesOf("sound.stop").empty());
  sounds->playRandom();
  run(100);
  sounds->stop();
  EXPECT_FALSE(sounds->playing);
  ASSERT_EQ(linesOf("sound.stop").size(), 1u);
  EXPECT_EQ(linesOf("sound.stop")[0].t, 100);
  // Runs well past the direction's end, where the nag would have started had the stop not
  // cancelled it.
  run(20000);
  EXPECT_EQ(linesOf("sound.play").size(), 1u);  // the nag never starts
  EXPECT_TRUE(completions.empty());
  EXPECT_TRUE(sounds->playRandom());
}

TEST_F(NaggerSoundsTest, APreparedSequenceIsLoadedAheadAndIsTheOneNextPlayed) {
  // The seeded draws play the same sequence whether it was prepared or not.
  utility::random().seed(7);
  sounds->playRandom();
  run(20000);
  auto unprepared = linesOf("sound.play");
  ASSERT_EQ(unprepared.size(), 2u);
  trace.lines.clear();

  utility::random().seed(7);
  sounds->prepare();
  ASSERT_TRUE(sounds->next);
  // A copy is kept because playRandom() empties next once it takes the sequence.
  const std::vector<kiln::StreamRef> loaded = sounds->next->loaded;
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded[0]->file, unprepared[0].file);
  EXPECT_EQ(loaded[1]->file, unprepared[1].file);
  for (const auto& clip : loaded) EXPECT_TRUE(clip->playable) << clip->file;
  sounds->prepare();  // one is drawn already: it stays
  // The same clips must still be held; a second draw would have replaced them.
  EXPECT_EQ(sounds->next->loaded, loaded);
  EXPECT_TRUE(soundsAndAnalytics().empty());  // loading is neither a play nor a report
  sounds->stop();                             // stopped before it played, it is kept
  ASSERT_TRUE(sounds->playRandom());
  EXPECT_FALSE(sounds->next);
  sounds->prepare();  // while a sequence plays, nothing is drawn
  EXPECT_FALSE(sounds->next);
  run(20000);
  auto prepared = linesOf("sound.play");
  ASSERT_EQ(prepared.size(), 2u);
  EXPECT_EQ(prepared[0].file, unprepared[0].file);
  EXPECT_EQ(prepared[1].file, unprepared[1].file);
  // The report belongs to the play and not to the draw, so preparing ahead does not add a second
  // one.
  EXPECT_EQ(linesOf("analytics").size(), 1u);
}

}  // namespace
}  // namespace vexmap
