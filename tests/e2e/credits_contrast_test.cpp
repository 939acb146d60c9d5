// The About screen's credits stay legible over the dusk street: in shots of the real app, the
// blue of each text row stands out from what lies right beside its letters by a contrast of at
// least 4.5:1 (relative luminance as for the web's accessibility guidelines).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "e2e_fixture.h"
#include "pictures.h"

namespace {

using e2e::fs::path;

double linear(int channel) {
  double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(Uint32 argb) {
  return 0.2126 * linear((argb >> 16) & 255) + 0.7152 * linear((argb >> 8) & 255) +
         0.0722 * linear(argb & 255);
}

double contrast(Uint32 a, Uint32 b) {
  double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

int red(Uint32 p) {
  return (p >> 16) & 255;
}
int green(Uint32 p) {
  return (p >> 8) & 255;
}
int blue(Uint32 p) {
  return p & 255;
}
// The full blue of the credits' letters, not their softened edges nor a blue road sign.
bool letter(Uint32 p) {
  return red(p) < 40 && green(p) < 40 && blue(p) > 220;
}
// Nothing of a letter: neither its blue nor its softened edge.
bool clearOfLetters(Uint32 p) {
  return blue(p) - std::max(red(p), green(p)) < 30;
}

struct Moment {
  const char* name;
  const char* options;
};

void PrintTo(const Moment& m, std::ostream* out) {
  *out << m.name;
}

class CreditsContrast : public e2e::EndToEnd, public ::testing::WithParamInterface<Moment> {};

TEST_P(CreditsContrast, EveryLetterStandsOutFromWhatLiesBesideIt) {
  path png = dir / "about.png";
  // The first text rows are up in the window 14 s after the screen opens.
  std::string script = write("script.txt",
                             "wait 7100\nkey menu\nwait 2000\ntap-id optInfo\n"
                             "wait 14000\nshot " +
                                 png.string() + "\n");
  e2e::Outcome r =
      run(e2e::vexmapCommand() +
          " --offscreen --clock virtual --renderer software --size 480x800 " + GetParam().options +
          " --documents " + e2e::shellQuoted((dir / "documents").string()) + " --state " +
          e2e::shellQuoted((dir / "state").string()) + " --script " + e2e::shellQuoted(script));
  ASSERT_EQ(r.status, 0) << r.err;
  e2e::Picture shot;
  ASSERT_TRUE(e2e::loadPicture(png, &shot));

  // Each run of letter pixels along a line, against the first pixel clear of letters before it.
  int runs = 0, faint = 0;
  double worst = 21;
  for (int y = 0; y < shot.h; ++y) {
    for (int x = 1; x < shot.w; ++x) {
      const Uint32* line = &shot.pixels[static_cast<std::size_t>(y) * shot.w];
      if (!letter(line[x]) || letter(line[x - 1])) continue;
      int before = x - 1;
      while (before > 0 && x - before < 6 && !clearOfLetters(line[before])) --before;
      if (!clearOfLetters(line[before])) continue;
      ++runs;
      double c = contrast(line[x], line[before]);
      worst = std::min(worst, c);
      if (c < 4.5) ++faint;
    }
  }
  ASSERT_GT(runs, 200) << "the shot shows too few credits' letters to judge";
  EXPECT_EQ(faint, 0) << faint << " of " << runs << " letters under 4.5:1 (worst " << worst
                      << ":1)";
}

INSTANTIATE_TEST_SUITE_P(About, CreditsContrast,
                         ::testing::Values(Moment{"upright", ""}, Moment{"turned", "--landscape"}),
                         [](const ::testing::TestParamInfo<Moment>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
