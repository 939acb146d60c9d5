// A sound device rests while nothing plays and is back before the next sound: on the virtual
// clock, with the headless audio standing in for a device that can close.
#include "kiln/audio/device_rest.h"

#include <gtest/gtest.h>

#include "kiln/backend/headless/headless_audio.h"
#include "kiln/core/clock.h"
#include "kiln/core/trace.h"

namespace kiln {
namespace {

std::string resolve(const std::string& f) {
  return std::string(KILN_AUDIO_DATA) + "/" + f;
}

// The headless audio, with a device that rests and wakes as a mixer's does.
class RestingAudio : public TimedAudio {
 public:
  RestingAudio(RunLoop& loop, Trace& trace, TraceRecorder& lines)
      : TimedAudio(loop, trace, resolve),
        lines_(lines),
        rest(
            loop, [this] { said.push_back("rest@" + std::to_string(loop_.now())); },
            [this] {
              // How many lines were traced when the device came back.
              said.push_back("wake after " + std::to_string(lines_.lines.size()) + " lines");
              return wakes;
            }) {}
  void beforePlay() override { played.push_back(rest.needed()); }
  void afterLastPlay() override { rest.idle(); }

  TraceRecorder& lines_;
  DeviceRest rest;
  std::vector<std::string> said;
  std::vector<bool> played;  // whether the device was awake for each play
  bool wakes = true;
};

class DeviceRestTest : public ::testing::Test {
 protected:
  DeviceRestTest() { recorder.attach(trace); }
  double play(const char* file, SoundCallback done = nullptr) {
    auto stream = audio.loadStream(file);
    EXPECT_TRUE(stream->playable) << file;
    audio.play(stream, {.channel = 0, .loops = 0, .onComplete = std::move(done)});
    return stream->duration;
  }

  VirtualClock clock;
  RunLoop loop{clock};
  Trace trace{clock};
  TraceRecorder recorder;
  RestingAudio audio{loop, trace, recorder};
};

TEST_F(DeviceRestTest, RestsOnlyOnceTheLastSoundHasHadTimeToLeaveTheDevice) {
  double ms = play("short.mp3");
  loop.runFor(ms + DeviceRest::kRestAfterMs - 1);
  EXPECT_FALSE(audio.rest.resting()) << "the sound's tail is still on its way out";
  EXPECT_TRUE(audio.said.empty());
  loop.runFor(1);
  EXPECT_TRUE(audio.rest.resting());
  EXPECT_EQ(audio.said,
            (std::vector<std::string>{"rest@" + std::to_string(ms + DeviceRest::kRestAfterMs)}));
}

TEST_F(DeviceRestTest, APlayWakesTheDeviceBeforeItsSoundIsTracedAndItPlaysWhole) {
  double ms = play("short.mp3");
  loop.runFor(ms + DeviceRest::kRestAfterMs);
  ASSERT_TRUE(audio.rest.resting());
  std::size_t before = recorder.lines.size();
  bool ended = false;
  double at = loop.now();
  play("long.mp3", [&](const SoundEnd& e) { ended = e.completed; });
  EXPECT_FALSE(audio.rest.resting());
  ASSERT_EQ(audio.said.size(), 2u);
  EXPECT_EQ(audio.said[1], "wake after " + std::to_string(before) + " lines");
  EXPECT_EQ(audio.played, (std::vector<bool>{true, true}));
  double longMs = audio.loadStream("long.mp3")->duration;
  loop.runFor(longMs);
  EXPECT_TRUE(ended);
  EXPECT_EQ(recorder.lines.back().get("ev").asText(), "sound.end");
  EXPECT_NEAR(loop.now() - at, longMs, 1);
}

TEST_F(DeviceRestTest, SoundsInASequenceOrOverlappingKeepTheDeviceAwake) {
  // A chain: each sound starts as the one before ends, then a gap shorter than the rest delay;
  // a second channel ends while the first still plays.
  double shortMs = play("short.mp3", [&](const SoundEnd&) { play("short.mp3"); });
  loop.runFor(2 * shortMs + DeviceRest::kRestAfterMs - 10);
  play("long.mp3");
  play("short.mp3");
  loop.runFor(shortMs + 1);
  audio.stop(0);
  loop.runFor(DeviceRest::kRestAfterMs - 1);
  EXPECT_TRUE(audio.said.empty());
  loop.runFor(1);
  EXPECT_EQ(audio.said.size(), 1u);
}

TEST_F(DeviceRestTest, ADeviceThatCannotWakeIsSaidSoAndTriedAgainAtTheNextPlay) {
  double ms = play("short.mp3");
  loop.runFor(ms + DeviceRest::kRestAfterMs);
  audio.wakes = false;
  play("short.mp3");
  EXPECT_TRUE(audio.rest.resting());
  audio.wakes = true;
  play("short.mp3");
  EXPECT_FALSE(audio.rest.resting());
  EXPECT_EQ(audio.played, (std::vector<bool>{true, false, true}));
}

TEST(DeviceRestLifetime, ARestStillOnTheClockDoesNothingOnceTheDeviceIsGone) {
  VirtualClock clock;
  RunLoop loop{clock};
  int rests = 0;
  {
    DeviceRest rest(
        loop, [&] { ++rests; }, [] { return true; }, 10);
    rest.idle();
  }
  loop.runFor(100);
  EXPECT_EQ(rests, 0);
}

}  // namespace
}  // namespace kiln
