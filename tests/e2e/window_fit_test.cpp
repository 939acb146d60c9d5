// The desktop window of a phone larger than the desktop: shrunk to fit its usable area, said
// once on standard error, the device screen drawn whole in it.
#include <gtest/gtest.h>

#include <string>

#include "e2e_fixture.h"
#include "pictures.h"

namespace {

using e2e::Outcome;
using e2e::shellQuoted;

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

using WindowFit = e2e::EndToEnd;

TEST_F(WindowFit, AWindowLargerThanTheDesktopIsShrunkToFitAndSaysSoOnce) {
  if (!haveXvfb()) GTEST_SKIP() << "xvfb-run is not installed (apt-get install xvfb xauth)";
  struct Case {
    const char* size;
    const char* turn;  // script lines before the shot
    int w, h;          // of the window, in pixels
    bool said;
  };
  // The desktop is 1280x1024 (underXvfb); a phone of 1080x1920 shows at 1024/1920 of its size,
  // and turned sideways it is fitted again, to the desktop's width.
  const Case cases[] = {{"480x800", "", 480, 800, false},
                        {"1080x1920", "", 576, 1024, true},
                        {"1080x1920", "orient landscapeRight\nwait 300\n", 1280, 720, true}};
  for (const Case& c : cases) {
    auto shot = dir / (std::string(c.size) + std::to_string(c.w) + ".png");
    auto script = write(std::string(c.size) + ".txt",
                        std::string("wait 300\n") + c.turn + "shot " + shot.string() + "\n");
    Outcome r = run(underXvfb(e2e::vexmapCommand() + " --simulator --renderer software --size " +
                              c.size + " --script " + shellQuoted(script)));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(count(r.err, "larger than the desktop"), c.said ? 1u : 0u) << r.err;
    e2e::Picture picture;
    ASSERT_TRUE(e2e::loadPicture(shot, &picture)) << shot;
    EXPECT_EQ(picture.w, c.w) << c.size;
    EXPECT_EQ(picture.h, c.h) << c.size;
  }
}

}  // namespace
