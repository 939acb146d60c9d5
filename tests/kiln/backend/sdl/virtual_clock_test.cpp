// Offscreen on the virtual clock: time moves only when asked, every run draws the same frames
// at the same moments, and sounds last as long as their files. Which backend runs on which
// clock.
#include <gtest/gtest.h>

#include <cstring>

#include "kiln/audio/sound_file.h"
#include "kiln/backend/backends.h"
#include "kiln/display/shapes.h"
#include "sdl_fixture.h"

namespace kiln {
namespace {

using testing::pixelAt;
using testing::SdlEngine;

TEST(BackendClock, EachBackendRunsOnTheClocksItCanKeep) {
  // One combination asked of makeBackend and what must come of it. isVirtual is only looked at
  // when a backend is made, so its value in a refused case means nothing.
  struct Case {
    const char* name;
    bool offscreen;
    const char* clock;
    const char* refusal;  // nullptr: made, on the clock below
    bool isVirtual;
  };
  const Case cases[] = {
      {"headless", false, "", nullptr, true},
      {"headless", false, "virtual", nullptr, true},
      {"headless", false, "real", "the headless backend runs on the virtual clock only", false},
      {"sdl", true, "", nullptr, false},
      {"sdl", true, "real", nullptr, false},
      {"sdl", true, "virtual", nullptr, true},
      {"sdl", false, "", nullptr, false},
      {"sdl", false, "virtual", "a window runs on the real clock", false},
      {"sdl", true, "fast", "no clock named 'fast'", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.offscreen ? " offscreen" : "") + " clock '" + c.clock +
                 "'");
    std::string error;
    // The error string is new for each case, so a message from an earlier refusal can't satisfy a
    // later one.
    auto backend =
        makeBackend({.name = c.name, .offscreen = c.offscreen, .clock = c.clock}, &error);
    if (c.refusal) {
      EXPECT_FALSE(backend);
      // The refusal is looked for as a part of the message, which may say more around it.
      EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
    } else {
      ASSERT_TRUE(backend) << error;
      EXPECT_EQ(backend->clock().isVirtual(), c.isVirtual);
    }
  }
}

// A white square fading in over a second, on black.
std::shared_ptr<Rect> fadingSquare(Engine& engine) {
  auto square = std::make_shared<Rect>(40, 40);
  square->setPosition(50, 50);
  square->setFill({1, 1, 1, 1});
  square->setAlpha(0);
  engine.stage().root()->insert(square);
  engine.transitions().to(square, {.to = {.alpha = 1}, .time = 1000});
  return square;
}

TEST(SdlVirtualClock, AFrameShowsExactlyTheMomentAskedForAndEveryRunTheSame) {
  std::vector<std::vector<Uint32>> runs;
  // Each run builds its own engine, so nothing is carried over from the first to the second.
  for (int run = 0; run < 2; ++run) {
    SdlEngine sdl(100, 100, "software", false, "virtual");
    ASSERT_TRUE(sdl.started()) << sdl.error();
    Engine& engine = sdl.engine();
    ASSERT_TRUE(engine.clock().isVirtual());
    fadingSquare(engine);
    std::vector<Uint32> seen;
    for (double at : {250.0, 500.0, 999.0, 1000.0}) {
      // runFor takes a length of time, not a moment. From 250 on, the steps are 250, 499 and 1 ms.
      engine.loop().runFor(at - engine.now());
      EXPECT_EQ(engine.now(), at);
      auto frame = sdl.frame();
      ASSERT_TRUE(frame);
      int grey = pixelAt(frame.get(), 50, 50).r;
      // The transition's value at the last 60 Hz frame at or before the moment; exact at its end.
      double frameAt = at == 1000 ? 1000 : std::floor(at * 60 / 1000 + 1e-9) * 1000 / 60;
      // At 999 ms the last frame is the 59th, at 983.33 ms, so about 250.75 is expected, not
      // 254.7. The small amount added before floor keeps a quotient a hair under a whole number
      // from dropping a frame. The tolerance covers rounding to a whole channel value.
      EXPECT_NEAR(grey, 255 * frameAt / 1000, 1.5) << "at " << at;
      for (int y = 0; y < frame->h; ++y) {
        auto* row =
            reinterpret_cast<Uint32*>(static_cast<Uint8*>(frame->pixels) + y * frame->pitch);
        // Only the visible width of each row is kept; bytes between it and the pitch are not part
        // of the picture and could differ between runs.
        seen.insert(seen.end(), row, row + frame->w);
      }
    }
    runs.push_back(std::move(seen));
  }
  // Compared as a bool so that a failure doesn't print the pixel vectors.
  EXPECT_TRUE(runs[0] == runs[1]) << "two runs drew different frames";
}

TEST(SdlVirtualClock, SoundsLastAsLongAsTheirFilesAndNoLonger) {
  SdlEngine sdl(100, 100, "software", false, "virtual");
  ASSERT_TRUE(sdl.started()) << sdl.error();
  std::filesystem::copy_file(KILN_AUDIO_DATA "/short.mp3", sdl.folder() / "short.mp3");
  std::string error;
  // The expected length is read from the file itself, so the test holds no number that depends on
  // the recording.
  auto info = probeSound((sdl.folder() / "short.mp3").string(), &error);
  ASSERT_TRUE(info) << error;
  Engine& engine = sdl.engine();
  // Attached before the sound starts, so that its end can't be missed.
  TraceRecorder trace;
  trace.attach(engine.trace());
  // Stays at -1 if the sound never ends or ends without having completed.
  double endedAt = -1;
  int channel = engine.audio().play(engine.audio().loadStream("short.mp3"),
                                    {.onComplete = [&](const SoundEnd& e) {
                                      if (e.completed) endedAt = engine.now();
                                    }});
  ASSERT_GT(channel, 0);
  // Stops 1 ms before the end, where the sound must still play. The next 2 ms pass the end by 1.
  engine.loop().runFor(info->durationMs - 1);
  EXPECT_TRUE(engine.audio().isPlaying(channel));
  engine.loop().runFor(2);
  EXPECT_FALSE(engine.audio().isPlaying(channel));
  // The callback sees the moment of the end itself, not the later one at which runFor stops: a
  // sound of 500 ms gives 500, although the clock then goes on to 501.
  EXPECT_DOUBLE_EQ(endedAt, info->durationMs);
  auto ends = trace.of("sound.end");
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_DOUBLE_EQ(ends[0].get("t").asNumber(), info->durationMs);
}

}  // namespace
}  // namespace kiln
