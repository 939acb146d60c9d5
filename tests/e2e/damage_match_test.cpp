// Drawing only what changed gives the pictures of drawing everything: one busy run (the nag
// with the car rising and its lamps, the options overlay opening, the soundboard scrolling)
// is shot at many moments twice on the virtual clock, once repainting only the damaged
// rectangles and once (KILN_FULL_REDRAW=1) repainting the whole frame each time, and each
// pair of shots must match pixel for pixel. On a dense phone too, where the pictures are drawn
// from copies at their drawn size, some of them holding only their part on the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "pictures.h"

namespace {

using e2e::fs::path;

// Between the shots: what the app does, each line followed by a shot of its own.
const std::vector<std::string> kSteps = {
    "wait 7100",                   // the main screen
    "tap-id nagButton\nwait 200",  // the dashboard drops
    "wait 400",
    "wait 300",
    "wait 250",  // the car rising, its lamps coming on
    "wait 600",
    "wait 1500",
    "wait 3000",                     // the nag and its end
    "tap-id hoodRelease\nwait 300",  // the options overlay opening
    "wait 700",
    "wait 1500",                   // and open
    "tap-id optSounds\nwait 400",  // to the soundboard
    "wait 900",
    "wait 1300",
    "drag 240 600 240 300 400",
    "wait 500",
    "wait 2000",
};

struct Screen {
  const char* renderer;
  const char* size;
};

void PrintTo(const Screen& s, std::ostream* out) {
  *out << s.renderer << " " << s.size;
}

class DamageMatch : public e2e::EndToEnd, public ::testing::WithParamInterface<Screen> {
 protected:
  // Runs the steps on the screen, shooting after each; the shots' files, or none on failure.
  std::vector<path> shoot(const Screen& screen, bool fullRedraw) {
    const std::string renderer = screen.renderer;
    std::string name = renderer + (fullRedraw ? "-full" : "-damage");
    std::string script;
    std::vector<path> shots;
    for (std::size_t i = 0; i < kSteps.size(); ++i) {
      shots.push_back(dir / (name + "-" + std::to_string(i) + ".png"));
      script += kSteps[i] + "\nshot " + shots.back().string() + "\n";
    }
    std::string file = write(name + ".script", script);
    std::string command =
        std::string(fullRedraw ? "KILN_FULL_REDRAW=1 " : "") + e2e::vexmapCommand() +
        " --offscreen --clock virtual --renderer " + renderer + " --size " + screen.size +
        " --documents " + e2e::shellQuoted((dir / name / "documents").string()) + " --state " +
        e2e::shellQuoted((dir / name / "state").string()) + " --script " + e2e::shellQuoted(file);
    e2e::Outcome r = run(command);
    EXPECT_EQ(r.status, 0) << command << "\n" << r.err;
    if (r.status != 0) shots.clear();
    return shots;
  }
};

TEST_P(DamageMatch, RepaintingWhatChangedDrawsTheFullFrame) {
  std::vector<path> damage = shoot(GetParam(), false);
  std::vector<path> full = shoot(GetParam(), true);
  ASSERT_EQ(damage.size(), kSteps.size());
  ASSERT_EQ(full.size(), kSteps.size());
  for (std::size_t i = 0; i < kSteps.size(); ++i) {
    e2e::Picture a, b;
    ASSERT_TRUE(e2e::loadPicture(damage[i], &a)) << damage[i];
    ASSERT_TRUE(e2e::loadPicture(full[i], &b)) << full[i];
    ASSERT_EQ(a.w, b.w);
    ASSERT_EQ(a.h, b.h);
    std::size_t differing = 0;
    int most = 0;
    for (std::size_t p = 0; p < a.pixels.size(); ++p) {
      int d = e2e::channelDifference(a.pixels[p], b.pixels[p]);
      if (d > 0) ++differing;
      most = std::max(most, d);
    }
    if (differing == 0) continue;
    path difference = dir.parent_path() / ("damage-" + std::string(GetParam().renderer) + "-" +
                                           GetParam().size + "-" + std::to_string(i) + ".png");
    e2e::saveDifference(a, b, 0, difference);
    ADD_FAILURE() << "after step " << i << " (" << kSteps[i] << "): " << differing
                  << " pixels differ, by at most " << most << "; where: " << difference;
  }
}

std::string screenName(const ::testing::TestParamInfo<Screen>& info) {
  std::string size = info.param.size;
  return std::string(info.param.renderer) + (size == "480x800" ? "" : "_" + size);
}

INSTANTIATE_TEST_SUITE_P(Renderers, DamageMatch,
                         ::testing::Values(Screen{"software", "480x800"}, Screen{"gl", "480x800"},
                                           Screen{"software", "1440x3200"}),
                         screenName);

}  // namespace
