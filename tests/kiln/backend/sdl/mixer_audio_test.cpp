// SDL_mixer audio: the same completions as the headless audio, on the real clock. Without a
// sound card it plays on SDL's silent driver.
#include "kiln/backend/sdl/mixer_audio.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <thread>

#include "kiln/core/clock.h"
#include "kiln/core/log.h"
#include "kiln/core/trace.h"

namespace kiln {
namespace {

// Test sounds by name; a file elsewhere by its whole path.
std::string resolve(const std::string& f) {
  return f.starts_with('/') ? f : std::string(KILN_AUDIO_DATA) + "/" + f;
}

class MixerAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    trace.attach(traceOut);
    loop.setHooks({.pollInput = [this] { audio->pump(); }, .draw = {}, .waitForInput = {}});
    std::string error;
    audio = MixerAudio::open(loop, traceOut, resolve, nullptr, &error);
    if (!audio) GTEST_SKIP() << "no sound mixer here: " << error;
    runUntil([&] { return audio->settled(); });
    ASSERT_TRUE(audio->settled());
  }
  PlayOptions record(int channel = 0) {
    return {.channel = channel, .onComplete = [this](const SoundEnd& e) { ended.push_back(e); }};
  }
  // Runs the loop on the real clock until `done` or a minute passes (a device opens on a thread
  // of its own, which a sanitizer on a loaded machine slows many times over).
  template <class Done>
  void runUntil(Done done) {
    for (int i = 0; i < 6000 && !done(); ++i) loop.runFor(10);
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

TEST_F(MixerAudioTest, TheDeviceClosesWhileNothingPlaysAndOpensAgainForTheNextSound) {
  auto stream = audio->loadStream("short.mp3");
  audio->play(stream, record());
  runUntil([&] { return !ended.empty(); });
  int freq = 0, channels = 0;
  Uint16 format = 0;
  EXPECT_TRUE(Mix_QuerySpec(&freq, &format, &channels)) << "open as long as the tail may play";
  runUntil([&] { return audio->resting(); });
  ASSERT_TRUE(audio->resting());
  EXPECT_FALSE(Mix_QuerySpec(&freq, &format, &channels)) << "a resting device is closed";
  // Played again from the cache, on a device opened in the same format, to its end.
  int channel = audio->play(stream, record());
  EXPECT_FALSE(audio->resting());
  ASSERT_TRUE(Mix_QuerySpec(&freq, &format, &channels));
  EXPECT_EQ(freq, 44100);
  EXPECT_TRUE(Mix_Playing(channel - 1));
  EXPECT_EQ(audio->cachedSounds(), 1u);
  runUntil([&] { return ended.size() == 2; });
  ASSERT_EQ(ended.size(), 2u);
  EXPECT_TRUE(ended[1].completed);
  EXPECT_EQ(kinds(),
            (std::vector<std::string>{"sound.play", "sound.end", "sound.play", "sound.end"}));
}

// A run that ends a while after its last sound ends with the device resting: closed already.
TEST_F(MixerAudioTest, AMixerWhoseDeviceRestsClosesWithoutTouchingIt) {
  auto stream = audio->loadStream("short.mp3");
  audio->play(stream, record());
  runUntil([&] { return audio->resting(); });
  ASSERT_TRUE(audio->resting());
  stream.reset();
  audio.reset();  // halting the channels of the closed device crashed here
  int freq = 0, channels = 0;
  Uint16 format = 0;
  EXPECT_FALSE(Mix_QuerySpec(&freq, &format, &channels));
  EXPECT_FALSE(SDL_WasInit(SDL_INIT_AUDIO));
  // A mixer opens again afterwards.
  std::string error;
  audio = MixerAudio::open(loop, traceOut, resolve, nullptr, &error);
  ASSERT_TRUE(audio) << error;
  runUntil([&] { return audio->settled(); });
  EXPECT_TRUE(audio->settled());
}

TEST_F(MixerAudioTest, ASoundFirstLoadedWhileTheDeviceRestsIsDecodedAndPlaysWhole) {
  runUntil([&] { return audio->resting(); });
  ASSERT_TRUE(audio->resting());
  auto stream = audio->loadStream("long.mp3");
  ASSERT_TRUE(stream->playable);
  EXPECT_NEAR(stream->duration, 500, 30);
  // Nothing plays yet: the device goes back to rest in time.
  runUntil([&] { return audio->resting(); });
  ASSERT_TRUE(audio->resting());
  audio->play(stream, record());
  runUntil([&] { return !ended.empty(); });
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_TRUE(ended[0].completed);
  EXPECT_EQ(kinds(), (std::vector<std::string>{"sound.play", "sound.end"}));
}

// The mute reaches the channel playing at once, every play after it, and a device that rested
// and opened again at full volume.
TEST_F(MixerAudioTest, MutingSilencesWhatPlaysAtOnceAndEveryLaterPlayUntilUnmuted) {
  auto stream = audio->loadStream("long.mp3");
  int playing = audio->play(stream, record());
  ASSERT_EQ(Mix_Volume(playing - 1, -1), MIX_MAX_VOLUME);
  audio->setMuted(true);
  EXPECT_EQ(Mix_Volume(playing - 1, -1), 0) << "silent at once";
  runUntil([&] { return audio->resting(); });
  ASSERT_TRUE(audio->resting());
  int later = audio->play(stream, record());
  EXPECT_TRUE(Mix_Playing(later - 1));
  EXPECT_EQ(Mix_Volume(later - 1, -1), 0) << "woken muted";
  audio->setMuted(false);
  EXPECT_EQ(Mix_Volume(later - 1, -1), MIX_MAX_VOLUME);
  runUntil([&] { return ended.size() == 2; });
  ASSERT_EQ(ended.size(), 2u);
  EXPECT_TRUE(ended[0].completed && ended[1].completed) << "muted sounds still run their course";
}

// Only a driver that reaches a speaker is a sound device: captions come on without one.
TEST_F(MixerAudioTest, TheSilentDriverIsNoSoundDevice) {
  if (audio->driver() != "dummy") GTEST_SKIP() << "a sound device here: " << audio->driver();
  EXPECT_FALSE(audio->hasDevice());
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

// A long clip is not decoded whole: it plays from the music stream as it is decoded. A second
// one while it plays is decoded whole to play beside it; each ends, or stops at once.
TEST_F(MixerAudioTest, ALongClipPlaysAsItIsDecodedAndASecondOneBesideItIsDecodedWhole) {
  audio->setStreamLongerThan(300);  // long.mp3 is 500 ms, short.mp3 200
  auto longClip = audio->loadStream("long.mp3");
  auto shortClip = audio->loadStream("short.mp3");
  ASSERT_TRUE(longClip->playable);
  EXPECT_NEAR(longClip->duration, 500, 30);
  EXPECT_EQ(audio->cachedSounds(), 1u) << "only the short clip is decoded whole";
  audio->play(longClip, record());
  EXPECT_TRUE(audio->streaming());
  auto beside = audio->loadStream("long.mp3");
  audio->play(beside, record());
  EXPECT_EQ(audio->cachedSounds(), 2u) << "the second long clip, decoded whole";
  runUntil([&] { return ended.size() == 2; });
  ASSERT_EQ(ended.size(), 2u);
  EXPECT_TRUE(ended[0].completed && ended[1].completed);
  EXPECT_FALSE(audio->streaming());

  // Played twice over (one loop), it still plays past its length: the end comes no sooner.
  PlayOptions looped = record();
  looped.loops = 1;
  const double start = clock.nowMs();
  int again = audio->play(longClip, looped);
  EXPECT_TRUE(audio->streaming());
  runUntil([&] { return clock.nowMs() - start >= 650 || ended.size() > 2; });
  EXPECT_EQ(ended.size(), 2u) << "ended after " << clock.nowMs() - start << " ms";
  EXPECT_TRUE(audio->isPlaying(again));
  audio->stop(again);
  EXPECT_FALSE(audio->streaming());
  runUntil([&] { return ended.size() == 3; });
  ASSERT_EQ(ended.size(), 3u);
  EXPECT_FALSE(ended[2].completed);
  EXPECT_EQ(kinds(), (std::vector<std::string>{"sound.play", "sound.play", "sound.end", "sound.end",
                                               "sound.play", "sound.stop"}));
}

TEST_F(MixerAudioTest, SoundPlayedAgainIsNotDecodedAgain) {
  // A copy that is gone by the second play: only a kept decoding can play it again.
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("kiln-mixer-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::copy_file(fs::path(KILN_AUDIO_DATA) / "short.mp3", dir / "once.mp3",
                fs::copy_options::overwrite_existing);
  auto first = audio->loadStream((dir / "once.mp3").string());
  ASSERT_TRUE(first->playable);
  audio->play(first, record());
  audio->release(first);
  fs::remove_all(dir);
  auto second = audio->loadStream((dir / "once.mp3").string());
  EXPECT_TRUE(second->playable);
  EXPECT_NEAR(second->duration, first->duration, 1e-9);
  EXPECT_EQ(audio->cachedSounds(), 1u);
}

// The device opens on a thread of its own; these hold it back to see what happens meanwhile.
class OpeningMixerTest : public ::testing::Test {
 protected:
  void open(Clock& clock, MixerAudio::Opener opener) {
    loop = std::make_unique<RunLoop>(clock);
    traceOut = std::make_unique<Trace>(clock);
    trace.attach(*traceOut);
    loop->setHooks({.pollInput = [this] { audio->pump(); }, .draw = {}, .waitForInput = {}});
    std::string error;
    audio = MixerAudio::open(*loop, *traceOut, resolve, nullptr, &error, std::move(opener));
    ASSERT_TRUE(audio) << error;
  }
  PlayOptions record() {
    return {.onComplete = [this](const SoundEnd& e) { ended.push_back(e); }};
  }

  std::unique_ptr<RunLoop> loop;
  std::unique_ptr<Trace> traceOut;
  TraceRecorder trace;
  std::unique_ptr<MixerAudio> audio;
  std::vector<SoundEnd> ended;
};

TEST_F(OpeningMixerTest, SoundAskedForBeforeTheDeviceOpensStartsWhenItDoes) {
  RealClock clock;
  std::promise<void> letOpen;
  std::shared_future<void> allowed = letOpen.get_future().share();
  open(clock, [allowed](std::string* error) {
    allowed.wait();
    return MixerAudio::openSoundDevice(error);
  });
  auto stream = audio->loadStream("short.mp3");
  ASSERT_TRUE(stream->playable);
  EXPECT_NEAR(stream->duration, 200, 30);  // measured from the file meanwhile
  int channel = audio->play(stream, record());
  ASSERT_NE(channel, 0);
  loop->turn();
  EXPECT_FALSE(audio->settled());
  EXPECT_TRUE(audio->isPlaying(channel));
  letOpen.set_value();
  for (int i = 0; i < 6000 && ended.empty(); ++i) loop->runFor(10);
  ASSERT_TRUE(audio->settled());
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_TRUE(ended[0].completed);
  EXPECT_FALSE(audio->driver().empty());
}

TEST_F(OpeningMixerTest, WithoutAnyDeviceSoundsLastAsLongAsTheirFiles) {
  VirtualClock clock;
  open(clock, [](std::string* error) {
    *error = "no device at all";
    return false;
  });
  auto stream = audio->loadStream("short.mp3");
  auto missing = audio->loadStream("missing.mp3");
  EXPECT_FALSE(missing->playable);
  audio->play(stream, record());
  audio->play(missing, record());
  // The answer comes from the opening thread: turn until it has, without moving time.
  for (int i = 0; i < 1000000 && !audio->settled(); ++i) {
    loop->turn();
    std::this_thread::yield();
  }
  ASSERT_TRUE(audio->settled());
  ASSERT_EQ(ended.size(), 1u);  // the unreadable file at once
  loop->runFor(stream->duration - 1);
  EXPECT_EQ(ended.size(), 1u);
  loop->runFor(1);
  ASSERT_EQ(ended.size(), 2u);
  EXPECT_TRUE(ended[1].completed);
  // Stopped before its end: no completion later than the stop's.
  audio->play(stream, record());
  audio->stop(0);
  loop->runFor(stream->duration + 1);
  ASSERT_EQ(ended.size(), 3u);
  EXPECT_FALSE(ended[2].completed);
}

// SDL_AUDIODRIVER naming a driver that cannot open here: the run falls back to the silent one.
class UnusableDriverTest : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("SDL_AUDIODRIVER", "no-such-audio-driver", 1); }
  void TearDown() override {
    ::unsetenv("SDL_AUDIODRIVER");
    setLogSink({});
  }
};

TEST_F(UnusableDriverTest, TheSilentDriverOpensAndTheVariableCountsAgainAfter) {
  std::string error;
  ASSERT_TRUE(MixerAudio::openSoundDevice(&error)) << error;
  EXPECT_STREQ(SDL_GetCurrentAudioDriver(), "dummy");
  EXPECT_NE(error.find("no-such-audio-driver"), std::string::npos) << error;
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  // The fallback's override is gone: the variable's driver is what SDL tries again.
  EXPECT_NE(SDL_InitSubSystem(SDL_INIT_AUDIO), 0);
  EXPECT_NE(std::string(SDL_GetError()).find("no-such-audio-driver"), std::string::npos);
}

TEST_F(UnusableDriverTest, TheDriverIsLoggedAndRunningSilentlyIsSaidOnceOnStandardError) {
  std::vector<std::string> logged;
  setLogSink([&](LogLevel, const std::string& m) { logged.push_back(m); });
  MixerAudio::forgetToldRunningSilently();  // another test of this process may have been told
  ::testing::internal::CaptureStderr();
  for (int run = 0; run < 2; ++run) {
    RealClock clock;
    RunLoop loop{clock};
    Trace trace{clock};
    std::string error;
    auto audio = MixerAudio::open(loop, trace, resolve, nullptr, &error);
    ASSERT_TRUE(audio) << error;
    loop.setHooks({.pollInput = [&] { audio->pump(); }, .draw = {}, .waitForInput = {}});
    for (int i = 0; i < 6000 && !audio->settled(); ++i) loop.runFor(10);
    ASSERT_TRUE(audio->settled());
    EXPECT_EQ(audio->driver(), "dummy");
  }
  std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("running without sound"), std::string::npos) << said;
  EXPECT_NE(said.find("no-such-audio-driver"), std::string::npos) << said;
  EXPECT_EQ(std::count(logged.begin(), logged.end(), "audio driver dummy"), 2);
}

}  // namespace
}  // namespace kiln
