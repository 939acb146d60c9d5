// The GL and the software renderer draw the same pictures: shots of one moment on the virtual
// clock, taken by each, differ little per pixel, and only in a few pixels more. Where they
// filter differently, at the edges of scaled or turned pictures, a pixel may differ a lot;
// a missing or misplaced object changes a whole area, far more than those edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "e2e_fixture.h"
#include "pictures.h"

namespace {

using e2e::fs::path;

struct Moment {
  const char* name;
  const char* options;  // besides the fixed ones
  const char* script;   // what leads to the moment; the shot is taken at its end
};

void PrintTo(const Moment& m, std::ostream* out) {
  *out << m.name;
}

const Moment kMoments[] = {
    {"splash_loading", "", "wait 1600"},
    {"main_mid_nag", "", "wait 7100\ntap-id nagButton\nwait 1150"},
    {"soundboard", "--simulator", "wait 1500"},
};

// Per colour channel: smoothing and rounding of the two rasterisers.
constexpr int kTolerance = 8;
// The share of pixels that may differ by more: filtering at picture edges.
constexpr double kMostDifferingShare = 0.06;
// The share that may differ in whole areas. The car mid-nag, drawn scaled down, differs in
// about 1% (the two filter its fine lines differently); a missing or misplaced object in more.
constexpr double kMostAreaShare = 0.015;

struct Difference {
  double share = 1;  // of pixels that differ by more than the tolerance
  double solid = 1;  // of those whose whole 3x3 neighbourhood differs too: an area, not an edge
  int most = 0;
};

Difference compare(const e2e::Picture& a, const e2e::Picture& b) {
  Difference d;
  if (a.w != b.w || a.h != b.h || a.pixels.empty()) return d;
  std::size_t over = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    int c = e2e::channelDifference(a.pixels[i], b.pixels[i]);
    d.most = std::max(d.most, c);
    if (c > kTolerance) ++over;
  }
  auto differs = [&](int x, int y) {
    std::size_t i = static_cast<std::size_t>(y) * a.w + x;
    return e2e::channelDifference(a.pixels[i], b.pixels[i]) > kTolerance;
  };
  std::size_t solid = 0;
  for (int y = 1; y + 1 < a.h; ++y)
    for (int x = 1; x + 1 < a.w; ++x) {
      bool all = true;
      for (int dy = -1; dy <= 1 && all; ++dy)
        for (int dx = -1; dx <= 1 && all; ++dx) all = differs(x + dx, y + dy);
      if (all) ++solid;
    }
  d.share = static_cast<double>(over) / static_cast<double>(a.pixels.size());
  d.solid = static_cast<double>(solid) / static_cast<double>(a.pixels.size());
  return d;
}

class RendererMatch : public e2e::EndToEnd, public ::testing::WithParamInterface<Moment> {
 protected:
  // Draws the moment with `renderer`; false with the failure reported.
  bool take(const Moment& m, const std::string& renderer, e2e::Picture* out) {
    path png = dir / (renderer + ".png");
    std::string script =
        write(renderer + ".script", std::string(m.script) + "\nshot " + png.string() + "\n");
    std::string command = e2e::vexmapCommand() + " --offscreen --clock virtual --renderer " +
                          renderer + " --size 480x800 " + m.options + " --documents " +
                          e2e::shellQuoted((dir / renderer / "documents").string()) + " --state " +
                          e2e::shellQuoted((dir / renderer / "state").string()) + " --script " +
                          e2e::shellQuoted(script);
    e2e::Outcome r = run(command);
    EXPECT_EQ(r.status, 0) << command << "\n" << r.err;
    if (r.status != 0) return false;
    EXPECT_TRUE(e2e::loadPicture(png, out)) << png;
    return !out->pixels.empty();
  }
};

TEST_P(RendererMatch, GlAndSoftwareDrawTheSameMoment) {
  e2e::Picture gl, software;
  ASSERT_TRUE(take(GetParam(), "gl", &gl));
  ASSERT_TRUE(take(GetParam(), "software", &software));
  ASSERT_EQ(gl.w, software.w);
  ASSERT_EQ(gl.h, software.h);
  Difference d = compare(gl, software);
  std::printf("%s: %.3f%% differ, %.3f%% in areas, at most %d\n", GetParam().name, d.share * 100,
              d.solid * 100, d.most);
  if (d.share <= kMostDifferingShare && d.solid <= kMostAreaShare) return;
  // Kept for looking at: white where the two differ by more than the tolerance.
  path difference = dir.parent_path() / (std::string(GetParam().name) + "-gl-software.png");
  e2e::saveDifference(gl, software, kTolerance, difference);
  ADD_FAILURE() << d.share * 100 << "% of pixels differ by more than " << kTolerance << " (at most "
                << d.most << "); where they differ: " << difference;
}

INSTANTIATE_TEST_SUITE_P(Moments, RendererMatch, ::testing::ValuesIn(kMoments),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
