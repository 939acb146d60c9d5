// The headless audio: completions timed from the files' real durations on the virtual clock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "kiln/backend/headless/headless_backend.h"
#include "kiln/engine.h"

namespace kiln {
namespace {

// Plays sounds through a headless engine and checks when and how their completions arrive, with
// time moving only as the engine's loop is run. Completion callbacks append to a list held by the
// fixture, while a recorder on the engine's trace collects the events, so a test can compare what
// the caller was told with what was traced. The loop has to run before a completion is looked for,
// even one that is already due. A second fixture serves sounds from a temporary folder, to show
// which lengths are remembered between loads.
struct Ended {
  std::string what;
  double at;
  bool completed;
};

class TimedAudioTest : public ::testing::Test {
 protected:
  TimedAudioTest() {
    EngineConfig config;
    config.device.resources = KILN_AUDIO_DATA;
    engine = std::make_unique<Engine>(std::make_unique<HeadlessBackend>(), config);
    trace.attach(engine->trace());
    std::string error;
    EXPECT_TRUE(engine->start(&error)) << error;
  }
  // Builds options whose callback notes the label, the engine's time and whether the sound
  // completed. The label is copied into the callback, which outlives this call. Channel 0 asks for
  // a free channel, and any other number for that very one.
  PlayOptions recordAs(const std::string& what, int channel = 0) {
    return {.channel = channel, .onComplete = [this, what](const SoundEnd& e) {
              ended.push_back({what, engine->now(), e.completed});
            }};
  }
  // Gives the event names of the whole trace in order, so a comparison with an exact list also
  // fails on an event too many.
  std::vector<std::string> kinds() const {
    std::vector<std::string> out;
    for (const auto& l : trace.lines) out.push_back(l.get("ev").asText());
    return out;
  }

  std::unique_ptr<Engine> engine;
  TraceRecorder trace;
  std::vector<Ended> ended;
};

TEST_F(TimedAudioTest, TwoChannelsCompleteInOrderOfTheirDurations) {
  Audio& audio = engine->audio();
  auto longSound = audio.loadStream("long.mp3");
  auto shortSound = audio.loadStream("short.mp3");
  ASSERT_TRUE(longSound->playable && shortSound->playable);
  // The wide tolerance is for the files' real lengths. The completion times below are held to
  // within 1 ms of the duration found here.
  EXPECT_NEAR(longSound->duration, 500, 30);
  EXPECT_NEAR(shortSound->duration, 200, 30);
  // The longer sound starts first, so completions in order of playing would fail the checks below.
  int a = audio.play(longSound, recordAs("long"));
  int b = audio.play(shortSound, recordAs("short"));
  EXPECT_NE(a, b);
  EXPECT_TRUE(audio.isPlaying(a) && audio.isPlaying(b));
  engine->loop().runFor(1000);
  ASSERT_EQ(ended.size(), 2u);
  EXPECT_EQ(ended[0].what, "short");
  EXPECT_NEAR(ended[0].at, shortSound->duration, 1);
  EXPECT_EQ(ended[1].what, "long");
  EXPECT_NEAR(ended[1].at, longSound->duration, 1);
  EXPECT_TRUE(ended[0].completed && ended[1].completed);
  EXPECT_EQ(kinds(),
            (std::vector<std::string>{"sound.play", "sound.play", "sound.end", "sound.end"}));
  // Index 2 is the first end, after the two plays.
  EXPECT_EQ(trace.lines[2].get("file").asText(), "short.mp3");
}

TEST_F(TimedAudioTest, StoppedSoundReportsOnALaterTurnAndNeverEnds) {
  Audio& audio = engine->audio();
  int c = audio.play(audio.loadStream("long.mp3"), recordAs("long"));
  engine->loop().runFor(100);
  audio.stop(c);
  EXPECT_FALSE(audio.isPlaying(c));
  EXPECT_TRUE(ended.empty()) << "the completion comes on a later turn";
  // Runs well past the 500 ms or so at which the sound would have ended, to show that the stop is
  // its one and only completion.
  engine->loop().runFor(1000);
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_FALSE(ended[0].completed);
  EXPECT_NEAR(ended[0].at, 100, 1);
  EXPECT_EQ(kinds(), (std::vector<std::string>{"sound.play", "sound.stop"}));
}

TEST_F(TimedAudioTest, PlayingOverABusyChannelStopsTheFirstSound) {
  Audio& audio = engine->audio();
  audio.play(audio.loadStream("long.mp3"), recordAs("first", 3));
  // Channel 3 is still busy with the long sound, so this play cuts it off, and its completion
  // comes ahead of the second sound's.
  audio.play(audio.loadStream("short.mp3"), recordAs("second", 3));
  engine->loop().runFor(1000);
  ASSERT_EQ(ended.size(), 2u);
  EXPECT_EQ(ended[0].what, "first");
  EXPECT_FALSE(ended[0].completed);
  EXPECT_EQ(ended[1].what, "second");
  EXPECT_TRUE(ended[1].completed);
}

TEST_F(TimedAudioTest, UnreadableFilesCompleteAtOnce) {
  Audio& audio = engine->audio();
  for (const char* file : {"missing.mp3", "broken.mp3"}) {
    auto stream = audio.loadStream(file);
    EXPECT_FALSE(stream->playable) << file;
    // An unplayable sound still reports that it completed, so a caller that waits for the end of a
    // sound goes on.
    audio.play(stream, recordAs(file));
  }
  // Running for no time delivers what is already due and leaves the clock at 0.
  engine->loop().runFor(0);
  ASSERT_EQ(ended.size(), 2u);
  EXPECT_EQ(ended[0].at, 0);
  EXPECT_TRUE(ended[0].completed && ended[1].completed);
}

TEST_F(TimedAudioTest, PausingDelaysTheCompletionByThePause) {
  Audio& audio = engine->audio();
  auto stream = audio.loadStream("short.mp3");
  audio.play(stream, recordAs("short"));
  engine->loop().runFor(50);
  audio.pauseAll();
  engine->loop().runFor(1000);
  EXPECT_TRUE(ended.empty());
  audio.resumeAll();
  engine->loop().runFor(1000);
  ASSERT_EQ(ended.size(), 1u);
  // The sound plays 50 ms, waits 1000 and then plays the rest, so one of 200 ms ends at about
  // 1200, within the 2050 run in all.
  EXPECT_NEAR(ended[0].at, stream->duration + 1000, 1);
}

TEST_F(TimedAudioTest, AllChannelsBusyRefusesWithACompletion) {
  Audio& audio = engine->audio();
  auto stream = audio.loadStream("long.mp3");
  // Takes every channel. A play that is accepted returns a channel other than 0, which leaves 0 to
  // mean that none was free.
  for (int i = 0; i < Audio::kChannels; ++i) EXPECT_NE(audio.play(stream, {}), 0);
  EXPECT_EQ(audio.findFreeChannel(), 0);
  // The refused play still calls back, but as not completed, unlike the play of an unreadable
  // file.
  EXPECT_EQ(audio.play(stream, recordAs("extra")), 0);
  engine->loop().runFor(0);
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_FALSE(ended[0].completed);
}

// Muted, nothing changes but what is heard: each play keeps its time and its completion, and
// only a change of muting is traced.
TEST_F(TimedAudioTest, MutedPlaysKeepTheirTimeAndOnlyAChangeOfMutingIsTraced) {
  Audio& audio = engine->audio();
  auto stream = audio.loadStream("short.mp3");
  audio.play(stream, recordAs("heard"));
  audio.setMuted(true);
  // Muting again changes nothing, so the trace must show a single mute event between the two
  // plays.
  audio.setMuted(true);
  EXPECT_TRUE(audio.muted());
  audio.play(stream, recordAs("muted"));
  engine->loop().runFor(1000);
  audio.setMuted(false);
  EXPECT_FALSE(audio.muted());
  ASSERT_EQ(ended.size(), 2u);
  // Both plays started at time 0, so the muted one is due at the same moment as the one heard.
  for (const auto& e : ended) {
    EXPECT_TRUE(e.completed) << e.what;
    EXPECT_NEAR(e.at, stream->duration, 1) << e.what;
  }
  EXPECT_EQ(kinds(), (std::vector<std::string>{"sound.play", "sound.mute", "sound.play",
                                               "sound.end", "sound.end", "sound.mute"}));
  EXPECT_EQ(trace.of("sound.mute").front().get("muted").asBool(), true);
  EXPECT_EQ(trace.of("sound.mute").back().get("muted").asBool(), false);
}

// A folder of sounds of the test's own, whose files it can change between two plays.
class TimedAudioLengthCache : public ::testing::Test {
 protected:
  // The folder's name joins the process id and the test's name, so tests running side by side do
  // not change each other's files.
  TimedAudioLengthCache() {
    dir = std::filesystem::temp_directory_path() /
          ("kiln-lengths-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    EngineConfig config;
    config.device.resources = dir.string();
    engine = std::make_unique<Engine>(std::make_unique<HeadlessBackend>(), config);
    std::string error;
    EXPECT_TRUE(engine->start(&error)) << error;
  }
  ~TimedAudioLengthCache() override { std::filesystem::remove_all(dir); }
  // Copies one of the shared sounds into the folder under a name of the test's choosing.
  // Overwriting is allowed so that a name already loaded can be given other contents.
  void place(const char* from, const char* as) {
    std::filesystem::copy_file(std::filesystem::path(KILN_AUDIO_DATA) / from, dir / as,
                               std::filesystem::copy_options::overwrite_existing);
  }

  std::filesystem::path dir;
  std::unique_ptr<Engine> engine;
};

TEST_F(TimedAudioLengthCache, ASoundPlayedAgainKeepsTheLengthFoundTheFirstTime) {
  place("short.mp3", "sound.mp3");
  double first = engine->audio().loadStream("sound.mp3")->duration;
  ASSERT_NEAR(first, 200, 30);
  // Were the file scanned again, the longer sound now in its place would show.
  place("long.mp3", "sound.mp3");
  auto again = engine->audio().loadStream("sound.mp3");
  EXPECT_TRUE(again->playable);
  // The lengths must be exactly equal, as the first one is kept rather than measured anew: about
  // 200, not the 500 of the file now there.
  EXPECT_EQ(again->duration, first);
}

TEST_F(TimedAudioLengthCache, AFileThatCouldNotBeReadIsTriedAgain) {
  // This failure must not be remembered, because the same engine is asked for the same name once
  // the file is there.
  EXPECT_FALSE(engine->audio().loadStream("late.mp3")->playable);
  place("short.mp3", "late.mp3");
  auto stream = engine->audio().loadStream("late.mp3");
  EXPECT_TRUE(stream->playable);
  EXPECT_NEAR(stream->duration, 200, 30);
}

}  // namespace
}  // namespace kiln
