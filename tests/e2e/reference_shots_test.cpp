// Reference shots: one picture of each screen at a fixed moment, drawn offscreen on the
// virtual clock with the software renderer (so that neither timing nor a GL driver changes a
// pixel), compared with the picture kept in tests/e2e/reference/.
//
// A screen is one line in kShots. When a picture changes on purpose, write them all again:
//   make reference-shots
// (it runs this test with VEXMAP_WRITE_REFERENCE_SHOTS=1), then look at each one.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "e2e_fixture.h"
#include "pictures.h"

namespace {

using e2e::channelDifference;
using e2e::loadPicture;
using e2e::Picture;
using e2e::fs::path;

struct ReferenceShot {
  const char* name;     // the picture is reference/NAME.png
  const char* options;  // besides the fixed ones: a screen size, --landscape, --simulator
  const char* script;   // what leads to the moment; the shot is taken at its end
};

void PrintTo(const ReferenceShot& shot, std::ostream* out) {
  *out << shot.name;
}

// The splash fades in over 1.5 s, shows the blinking indicator, and fades out from 5.5 s.
const ReferenceShot kShots[] = {
    {"splash-fading-in", "", "wait 750"},
    {"splash-loading", "", "wait 1600"},
    {"splash-fading-out", "", "wait 6750"},
    {"splash-loading-landscape", "--landscape", "wait 1600"},
    // The main screen comes at 7 s: the car raised mid-nag, its lamps lit; the overlay open.
    {"main-nag", "", "wait 7100\ntap-id nagButton\nwait 1150"},
    {"main-nag-landscape", "--landscape", "wait 7100\ntap-id nagButton\nwait 1150"},
    // Later in the same nag, the nag's own words on the caption strip (captions are on by
    // themselves here: the virtual clock plays to no sound device).
    {"main-caption", "", "wait 7100\ntap-id nagButton\nwait 4000"},
    {"main-caption-landscape", "--landscape", "wait 7100\ntap-id nagButton\nwait 4000"},
    {"main-options", "", "wait 7100\ntap-id hoodRelease\nwait 2500"},
    {"main-options-landscape", "--landscape", "wait 7100\ntap-id hoodRelease\nwait 2500"},
    // The development path opens on the soundboard: the tiles on their way up between the bands.
    {"soundboard", "--simulator", "wait 1500"},
    {"soundboard-landscape", "--simulator --landscape", "wait 1500"},
    // A tile playing, its words at the other end of the list.
    {"soundboard-caption", "--simulator", "wait 1500\ntap-id tile13\nwait 600"},
    {"soundboard-caption-landscape", "--simulator --landscape",
     "wait 1500\ntap-id tile8\nwait 600"},
    // The social screen from the overlay once its buttons have landed; the text input from it.
    {"social", "", "wait 7100\nkey menu\nwait 2000\ntap-id optFacebook\nwait 500"},
    {"social-landscape", "--landscape",
     "wait 7100\nkey menu\nwait 2000\ntap-id optFacebook\nwait 500"},
    {"input", "",
     "wait 7100\nkey menu\nwait 2000\ntap-id optFacebook\nwait 500\ntap-id nagField\nwait 500"},
    {"input-landscape", "--landscape",
     "wait 7100\nkey menu\nwait 2000\ntap-id optFacebook\nwait 500\ntap-id nagField\nwait 500"},
    // The box focused on the default nag: the caret before the greyed prompt, which is no text.
    {"input-placeholder", "",
     "wait 7100\nkey menu\nwait 2000\ntap-id optFacebook\nwait 500\ntap-id nagField\nwait 500\n"
     "tap-id textBox\nwait 100"},
    // The About screen from the open overlay: the first credits risen, the signs tumbling (the
    // app's random numbers are the same every run).
    {"about", "", "wait 7500\nkey menu\nwait 1500\ntap-id optInfo\nwait 3000"},
    {"about-landscape", "--landscape", "wait 7500\nkey menu\nwait 1500\ntap-id optInfo\nwait 3000"},
    // Later, the credits' text rows on their strips, the horn switch whole in the band.
    {"about-credits", "", "wait 7100\nkey menu\nwait 2000\ntap-id optInfo\nwait 14000"},
    {"about-credits-landscape", "--landscape",
     "wait 7100\nkey menu\nwait 2000\ntap-id optInfo\nwait 14000"},
    // The warning of an empty post on the social screen, its board clear at the corners.
    {"warning", "",
     "wait 7100\nkey menu\nwait 2000\ntap-id optFacebook\nwait 500\ntap-id post\nwait 1500"},
    {"warning-landscape", "--landscape",
     "wait 7100\nkey menu\nwait 2000\ntap-id optFacebook\nwait 500\ntap-id post\nwait 1500"},
    // Started sideways, then turned: the map stands upright to the one holding the device in
    // each orientation, while the controls turn with the screen.
    {"main-landscape-turned-portrait", "--landscape", "wait 7100\norient portrait\nwait 500"},
    {"main-landscape-turned-upside-down", "--landscape",
     "wait 7100\norient portraitUpsideDown\nwait 500"},
    {"main-landscape-turned-left", "--landscape", "wait 7100\norient landscapeLeft\nwait 500"},
    {"main-landscape-turned-right", "--landscape", "wait 7100\norient landscapeRight\nwait 500"},
    // A phone of today, 1080x2340: the content scaled 2.25 times and extended to the taller
    // screen, so that each screen shows more road and no band, its controls in proportion.
    {"phone-splash-loading", "--size 1080x2340", "wait 1600"},
    {"phone-main-nag", "--size 1080x2340", "wait 7100\ntap-id nagButton\nwait 1150"},
    {"phone-main-options", "--size 1080x2340", "wait 7100\ntap-id hoodRelease\nwait 2500"},
    {"phone-soundboard", "--size 1080x2340 --simulator", "wait 1500"},
    {"phone-social", "--size 1080x2340",
     "wait 7100\nkey menu\nwait 2000\ntap-id optFacebook\nwait 500"},
    {"phone-input", "--size 1080x2340",
     "wait 7100\nkey menu\nwait 2000\ntap-id optFacebook\nwait 500\ntap-id nagField\nwait 500"},
    {"phone-about-credits", "--size 1080x2340",
     "wait 7100\nkey menu\nwait 2000\ntap-id optInfo\nwait 14000"},
    {"phone-warning", "--size 1080x2340",
     "wait 7100\nkey menu\nwait 2000\ntap-id optFacebook\nwait 500\ntap-id post\nwait 1500"},
    // The third nag brings the advert break, its SKIP counting down.
    {"phone-advert", "--size 1080x2340",
     "wait 7100\ntap-id nagButton\nwait 12000\ntap-id nagButton\nwait 12000\ntap-id "
     "nagButton\nwait 1500"},
    // The same phone sideways: the content extended to the wider screen.
    {"phone-main-options-sideways", "--size 1080x2340 --landscape",
     "wait 7100\ntap-id hoodRelease\nwait 2500"},
};

// Per colour channel. The renderer is exact; the JPEG decoder may round a step differently
// from one library version to the next.
constexpr int kTolerance = 3;

class ReferenceShots : public e2e::EndToEnd, public ::testing::WithParamInterface<ReferenceShot> {
 protected:
  // Draws the shot; its file, or empty with the failure reported.
  path take(const ReferenceShot& shot) {
    path png = dir / (std::string(shot.name) + ".png");
    std::string script =
        write("script.txt", std::string(shot.script) + "\nshot " + png.string() + "\n");
    std::string command =
        e2e::vexmapCommand() + " --offscreen --clock virtual --renderer software --size 480x800 " +
        shot.options + " --documents " + e2e::shellQuoted((dir / "documents").string()) +
        " --state " + e2e::shellQuoted((dir / "state").string()) + " --script " +
        e2e::shellQuoted(script);
    e2e::Outcome r = run(command);
    EXPECT_EQ(r.status, 0) << command << "\n" << r.err;
    return r.status == 0 ? png : path();
  }
};

TEST_P(ReferenceShots, TheScreenLooksAsItsReferencePicture) {
  const ReferenceShot& shot = GetParam();
  path reference = path(VEXMAP_REFERENCE_DIR) / (std::string(shot.name) + ".png");
  path taken = take(shot);
  ASSERT_FALSE(taken.empty());
  if (const char* w = std::getenv("VEXMAP_WRITE_REFERENCE_SHOTS"); w && *w == '1') {
    e2e::fs::copy_file(taken, reference, e2e::fs::copy_options::overwrite_existing);
    std::printf("wrote %s\n", reference.c_str());
    return;
  }
  Picture want, got;
  ASSERT_TRUE(loadPicture(reference, &want))
      << "no reference picture " << reference << ": write it with make reference-shots";
  ASSERT_TRUE(loadPicture(taken, &got)) << IMG_GetError();
  ASSERT_EQ(got.w, want.w);
  ASSERT_EQ(got.h, want.h);
  std::size_t over = 0;
  int most = 0;
  for (std::size_t i = 0; i < want.pixels.size(); ++i) {
    int d = channelDifference(want.pixels[i], got.pixels[i]);
    most = std::max(most, d);
    if (d > kTolerance) ++over;
  }
  if (over == 0) return;
  // Kept for looking at: what was drawn, and where it differs.
  path kept = path(VEXMAP_FAILED_SHOTS_DIR);
  e2e::fs::create_directories(kept);
  e2e::fs::copy_file(taken, kept / taken.filename(), e2e::fs::copy_options::overwrite_existing);
  e2e::saveDifference(want, got, kTolerance, kept / (std::string(shot.name) + "-difference.png"));
  ADD_FAILURE() << over << " pixels differ from " << reference << " by more than " << kTolerance
                << " (at most " << most << "); the picture drawn and the difference are in " << kept
                << ". If the screen changed on purpose: make reference-shots";
}

std::string shotName(const ::testing::TestParamInfo<ReferenceShot>& info) {
  std::string name = info.param.name;
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Screens, ReferenceShots, ::testing::ValuesIn(kShots), shotName);

}  // namespace
