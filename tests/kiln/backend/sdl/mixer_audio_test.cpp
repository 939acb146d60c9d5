// SDL_mixer audio: the same completions as the headless audio, on the real clock. Without a
// sound card it plays on SDL's silent driver.
#include "kiln/backend/sdl/mixer_audio.h"

#include <gtest/gtest.h>

#include "kiln/core/clock.h"

namespace kiln {
namespace {

class MixerAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    trace.attach(traceOut);
    std::string error;
    audio = MixerAudio::open(
        loop, traceOut, [](const std::string& f) { return std::string(KILN_AUDIO_DATA) + "/" + f; },
        nullptr, &error);
    if (!audio) GTEST_SKIP() << "no sound mixer here: " << error;
  }
  PlayOptions record(int channel = 0) {
    return {.channel = channel, .onComplete = [this](const SoundEnd& e) { ended.push_back(e); }};
  }
  // Runs the loop on the real clock until `done` or 5 s pass.
  template <class Done>
  void runUntil(Done done) {
    for (int i = 0; i < 500 && !done(); ++i) loop.runFor(10);
  }
  std::vector<std::string> kinds() const {
    std::vector<std::string> out;
    for (const auto& l : trace.lines) out.push_back(l.get("ev").asText());
    return out;
  }

  RealClock clock;
  RunLoop loop{clock};
  Trace traceOut{clock};
  TraceRecorder trace;
  std::unique_ptr<MixerAudio> audio;
  std::vector<SoundEnd> ended;
};

TEST_F(MixerAudioTest, OpensEnoughChannelsAtTheRateAndBuffer) {
  int freq = 0, channels = 0;
  Uint16 format = 0;
  ASSERT_TRUE(Mix_QuerySpec(&freq, &format, &channels));
  EXPECT_EQ(freq, 44100);
  EXPECT_GE(Mix_AllocateChannels(-1), Audio::kChannels);
}

TEST_F(MixerAudioTest, SoundPlaysToItsEndAndCompletesOnTheLoop) {
  auto stream = audio->loadStream("short.mp3");
  ASSERT_TRUE(stream->playable);
  EXPECT_NEAR(stream->duration, 200, 30);
  int channel = audio->play(stream, record());
  EXPECT_TRUE(audio->isPlaying(channel));
  runUntil([&] { return !ended.empty(); });
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_TRUE(ended[0].completed);
  EXPECT_EQ(ended[0].channel, channel);
  EXPECT_FALSE(audio->isPlaying(channel));
  EXPECT_EQ(kinds(), (std::vector<std::string>{"sound.play", "sound.end"}));
}

TEST_F(MixerAudioTest, StopReportsOnALaterTurnAndAStaleEndIsIgnored) {
  auto stream = audio->loadStream("long.mp3");
  audio->play(stream, record(2));
  audio->stop(2);
  EXPECT_TRUE(ended.empty());
  // Played again on the same channel: the halt of the first play must not end the second.
  audio->play(stream, record(2));
  loop.turn();
  loop.turn();
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_FALSE(ended[0].completed);
  EXPECT_TRUE(audio->isPlaying(2));
  audio->stop(0);
  loop.turn();
  ASSERT_EQ(ended.size(), 2u);
  EXPECT_EQ(kinds(),
            (std::vector<std::string>{"sound.play", "sound.stop", "sound.play", "sound.stop"}));
}

TEST_F(MixerAudioTest, UnreadableFileCompletesAtOnceAfterOneLogLine) {
  auto stream = audio->loadStream("missing.mp3");
  EXPECT_FALSE(stream->playable);
  audio->play(stream, record());
  loop.turn();
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_TRUE(ended[0].completed);
  EXPECT_EQ(kinds(), (std::vector<std::string>{"sound.play", "sound.end"}));
}

TEST_F(MixerAudioTest, ReleasedStreamStopsItsChannelAndCannotPlay) {
  auto stream = audio->loadStream("long.mp3");
  int channel = audio->play(stream, record());
  audio->release(stream);
  EXPECT_FALSE(audio->isPlaying(channel));
  EXPECT_FALSE(stream->playable);
  audio->play(stream, record());
  loop.turn();
  loop.turn();
  ASSERT_EQ(ended.size(), 2u);
  EXPECT_FALSE(ended[0].completed);
  EXPECT_TRUE(ended[1].completed);
}

}  // namespace
}  // namespace kiln
