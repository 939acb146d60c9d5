// End to end: the real binaries on the SDL backend, offscreen and in a window under Xvfb,
// driven by a script that taps, waits and takes a screenshot.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include "e2e_fixture.h"

namespace {

using e2e::Outcome;
using e2e::shellQuoted;
using e2e::fs::path;

class EndToEnd : public e2e::EndToEnd {
 protected:
  // The screenshot has the window's size and more than one colour.
  void expectPicture(const path& png, int w, int h, bool notFlat) {
    SDL_Surface* raw = IMG_Load(png.c_str());
    ASSERT_TRUE(raw) << png << ": " << IMG_GetError();
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    EXPECT_EQ(s->w, w);
    EXPECT_EQ(s->h, h);
    auto at = [&](int x, int y) {
      return reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch)[x];
    };
    int colours = 0;
    Uint32 first = at(0, 0);
    for (int y = 0; y < s->h && colours == 0; ++y) {
      for (int x = 0; x < s->w; ++x) {
        if (at(x, y) != first) {
          colours = 1;
          break;
        }
      }
    }
    if (notFlat) {
      EXPECT_EQ(colours, 1) << "the picture is one flat colour";
    }
    if (s->w > 240 && s->h > 500) tapped = at(240, 500);  // where the scripts tap
    SDL_FreeSurface(s);
  }

  Uint32 tapped = 0;
};

const char* kScript = "tap 240 500\nwait 100\nshot ";

TEST_F(EndToEnd, KilnProgramOffscreenDrawsItsScreenAndAnswersATap) {
  auto script = write("s.txt", kScript + (dir / "shot.png").string() + "\n");
  Outcome r = run(shellQuoted(KILN_DEMO) + " --offscreen --script " + shellQuoted(script));
  ASSERT_EQ(r.status, 0) << r.err;
  expectPicture(dir / "shot.png", 480, 800, true);
  // The tapped button turned green (drawn at 80% over the dark blue).
  EXPECT_GT((tapped >> 8) & 255, 150u) << std::hex << tapped;
  EXPECT_LT((tapped >> 16) & 255, 100u) << std::hex << tapped;
}

TEST_F(EndToEnd, KilnProgramInAWindowUnderXvfb) {
  if (!haveXvfb()) GTEST_SKIP() << "xvfb-run is not installed (apt-get install xvfb xauth)";
  auto script = write("s.txt", kScript + (dir / "shot.png").string() + "\n");
  Outcome r = run(underXvfb(shellQuoted(KILN_DEMO) + " --script " + shellQuoted(script)));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("video driver x11"), std::string::npos) << r.err;
  expectPicture(dir / "shot.png", 480, 800, true);
  EXPECT_GT((tapped >> 8) & 255, 150u) << std::hex << tapped;
}

// The app's own screenshots, once the splash title has faded in.
const char* kAppScript = "tap 240 500\nwait 1600\nshot ";

TEST_F(EndToEnd, VexmapOffscreenScreenshotHasTheWindowSize) {
  auto script = write("s.txt", kAppScript + (dir / "shot.png").string() + "\n");
  for (auto [size, w, h] : {std::tuple{"", 480, 800}, std::tuple{"--landscape", 800, 480}}) {
    Outcome r =
        run(e2e::vexmapCommand() + " --offscreen " + size + " --script " + shellQuoted(script));
    ASSERT_EQ(r.status, 0) << r.err;
    expectPicture(dir / "shot.png", w, h, true);
  }
}

TEST_F(EndToEnd, VexmapInAWindowUnderXvfb) {
  if (!haveXvfb()) GTEST_SKIP() << "xvfb-run is not installed (apt-get install xvfb xauth)";
  auto script = write("s.txt", kAppScript + (dir / "shot.png").string() + "\n");
  Outcome r = run(underXvfb(e2e::vexmapCommand() + " --script " + shellQuoted(script)));
  ASSERT_EQ(r.status, 0) << r.err;
  expectPicture(dir / "shot.png", 480, 800, true);
}

TEST_F(EndToEnd, WindowWithoutADisplayIsRefusedNamingTheWaysOut) {
  Outcome r = run("env -u DISPLAY -u WAYLAND_DISPLAY " + e2e::vexmapCommand());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("--offscreen"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("xvfb-run"), std::string::npos) << r.err;
}

TEST_F(EndToEnd, TimingModesEndOnTheirOwn) {
  Outcome first = run(e2e::vexmapCommand() + " --offscreen --first-frame");
  EXPECT_EQ(first.status, 0) << first.err;
  Outcome frames = run(e2e::vexmapCommand() + " --offscreen --frames 30");
  ASSERT_EQ(frames.status, 0) << frames.err;
  int n = 0;
  double wall = -1, cpu = -1, perFrame = -1;
  // The app's own log lines come first on standard output; the timings are the last line.
  auto at = frames.out.rfind("frames ");
  ASSERT_NE(at, std::string::npos) << frames.out;
  ASSERT_EQ(std::sscanf(frames.out.c_str() + at, "frames %d wall_s %lf cpu_s %lf ms_per_frame %lf",
                        &n, &wall, &cpu, &perFrame),
            4)
      << frames.out;
  EXPECT_EQ(n, 30);
  EXPECT_GT(wall, 0);
  EXPECT_NEAR(perFrame, 1000 * wall / 30, 1e-3);
  EXPECT_NE(first.out.find("presented"), std::string::npos) << first.out;
}

// Headless, each timed frame moves the virtual clock by one 60 Hz period: the app's logic runs
// as it would at 60 frames a second, and the CPU it takes is told per frame.
TEST_F(EndToEnd, HeadlessTimedFramesMoveTheClockOnePeriodEach) {
  for (int frames : {1, 60, 61}) {
    SCOPED_TRACE(frames);
    Outcome r = run(e2e::vexmapCommand() + " --headless --frames " + std::to_string(frames));
    ASSERT_EQ(r.status, 0) << r.err;
    auto at = r.out.rfind("frames ");
    ASSERT_NE(at, std::string::npos) << r.out;
    int n = 0;
    double wall = -1, cpu = -1, perFrame = -1, cpuPerFrame = -1, clockMs = -1;
    ASSERT_EQ(std::sscanf(r.out.c_str() + at,
                          "frames %d wall_s %lf cpu_s %lf ms_per_frame %lf cpu_ms_per_frame %lf "
                          "clock_ms %lf",
                          &n, &wall, &cpu, &perFrame, &cpuPerFrame, &clockMs),
              6)
        << r.out;
    EXPECT_EQ(n, frames);
    EXPECT_NEAR(clockMs, frames * 1000.0 / 60, 1e-3);
    EXPECT_NEAR(cpuPerFrame, 1000 * cpu / frames, 1e-3);
  }
}

}  // namespace
