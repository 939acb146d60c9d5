/*
 * Checks that a cFader given 200 ms takes a shape's alpha to 0 and back to 1 in alternate 200 ms
 * steps, and that stop() freezes it where it is.
 */
#include "vexmap/lib/cFader.h"

#include <gtest/gtest.h>

#include "kiln/display/shapes.h"
#include "sound_fixture.h"

namespace vexmap {
namespace {

using testing::SoundTest;

TEST_F(SoundTest, AFaderBlinksUntilStoppedAndAStoppedOneKeepsItsOpacity) {
  auto image = std::make_shared<kiln::Rect>(10, 10);
  auto fader = cFader::create(image, 200);
  std::vector<double> seen;
  for (int i = 0; i < 4; ++i) {
    run(200);
    seen.push_back(image->alpha());
  }
  EXPECT_EQ(seen, (std::vector<double>{0, 1, 0, 1}));
  // The fade stands at 1 after 800 ms, so 100 ms more is half of the next way down, about 0.5.
  run(100);
  fader->stop();
  double halfWay = image->alpha();
  EXPECT_GT(halfWay, 0.3);
  EXPECT_LT(halfWay, 0.7);
  run(1000);
  EXPECT_EQ(image->alpha(), halfWay);
  EXPECT_TRUE(fader->stopped());
}

}  // namespace
}  // namespace vexmap
