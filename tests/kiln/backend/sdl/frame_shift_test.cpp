// A list moving as one on the software renderer: the frame's pixels are shifted and only what
// that leaves wrong is repainted, and every frame is the frame repainted whole, pixel for
// pixel, while something in the list changes as it moves and other things move or stay.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kiln/display/group.h"
#include "kiln/display/image.h"
#include "kiln/display/shapes.h"
#include "sdl_fixture.h"

namespace kiln {
namespace {

using testing::SdlEngine;
using testing::writePng;

constexpr int kRows = 10;
constexpr double kRowGap = 22;

// A screen with a list over a plain backdrop, a picture over the list that stays, and a
// square that moves by itself.
struct ListScreen {
  ListScreen(bool whole, bool window) : sdl(160, 200, "software", false, "", 0, 0, window) {
    if (!sdl.started()) return;
    sdl.backend().setFullRedraw(whole);
    // Soft-edged pictures, drawn from copies after their first frames.
    writePng(sdl.folder(), "tile.png", 16, 12, [](int x, int y) {
      auto a = static_cast<Uint32>(x == 0 || y == 11 ? 100 : 255);
      return static_cast<Uint32>(x * 15) << 24 | static_cast<Uint32>(y * 20) << 16 | 0x4000u | a;
    });
    writePng(sdl.folder(), "badge.png", 20, 20,
             [](int x, int y) { return (x + y) % 5 == 0 ? 0xFFFFFF80u : 0xC02040FFu; });
    Group& root = *sdl.engine().stage().root();
    auto backdrop = std::make_shared<Rect>(160, 200);
    backdrop->setPosition(80, 100);
    backdrop->setFill({0.2, 0.3, 0.5, 1});
    root.insert(backdrop);
    list = std::make_shared<Group>();
    for (int i = 0; i < kRows; ++i) {
      auto row = std::make_shared<Group>();
      auto tile = std::make_shared<Image>(loadPicture("tile.png"));
      tile->setPosition(30, 0);
      auto bar = std::make_shared<Rect>(40, 8);
      bar->setPosition(80, 0);
      bar->setFill({0.9, 0.8, 0.1, 0.8});
      auto turned = std::make_shared<Image>(loadPicture("tile.png"));
      turned->setPosition(130, 0);
      turned->setRotation(25);
      row->insert(tile);
      row->insert(bar);
      row->insert(turned);
      row->setPosition(0, 12.25 + kRowGap * i);
      list->insert(row);
    }
    root.insert(list);
    auto badge = std::make_shared<Image>(loadPicture("badge.png"));
    badge->setPosition(80, 100);
    root.insert(badge);
    square = std::make_shared<Rect>(6, 6);
    square->setPosition(10, 190);
    square->setFill({1, 1, 1, 1});
    root.insert(square);
  }

  // The list moves up by 3; a row that leaves at the top comes round at the bottom, and one
  // row's bar changes colour.
  void step(int frame) {
    for (std::size_t i = 0; i < list->numChildren(); ++i) {
      auto row = list->children()[i];
      double y = row->y() - 3;
      row->setY(y < -10 ? y + kRowGap * kRows : y);
    }
    auto row = std::static_pointer_cast<Group>(list->children()[frame % kRows]);
    std::static_pointer_cast<Rect>(row->children()[1])
        ->setFill({0.1, 0.9 - frame % 3 * 0.3, 0.4, 1});
    square->translate(1, 0);
  }

  SdlEngine sdl;
  GroupRef list;
  std::shared_ptr<Rect> square;
};

// Draws the screen both ways, frame after frame, and compares each pair.
void expectShiftedFramesAreWholeFrames(bool window) {
  // Two engines share SDL's one sound device here, the second without a mixer: where the
  // machine has no sound card, the first one's fall-back device could not close under the
  // second one's SDL_Quit and the run hung at its end. These frames need no sound.
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  ListScreen shifted(false, window), whole(true, window);
  ASSERT_TRUE(shifted.sdl.started()) << shifted.sdl.error();
  ASSERT_TRUE(whole.sdl.started()) << whole.sdl.error();
  constexpr int kFrames = 40;
  int shifts = 0;
  for (int f = 0; f < kFrames; ++f) {
    SCOPED_TRACE(f);
    if (f > 0) {
      shifted.step(f);
      whole.step(f);
    }
    SurfaceRef a = shifted.sdl.frame(), b = whole.sdl.frame();
    ASSERT_TRUE(a && b);
    SDL_Point by = shifted.sdl.backend().sceneRenderer()->lastShift();
    if (by.x == 0 && by.y == -3) ++shifts;
    int differing = 0;
    for (int y = 0; y < a->h; ++y)
      differing += std::memcmp(static_cast<Uint8*>(a->pixels) + y * a->pitch,
                               static_cast<Uint8*>(b->pixels) + y * b->pitch, a->w * 4) != 0;
    EXPECT_EQ(differing, 0) << "rows of the frame that differ from the whole frame";
  }
  // Frames where a picture's copy at its drawn size replaces it are repainted as ever.
  EXPECT_GE(shifts, kFrames / 2);
}

TEST(FrameShift, AListMovedAsOneIsShiftedAndEveryFrameIsTheWholeFrame) {
  expectShiftedFramesAreWholeFrames(false);
}

// In a window the software renderer draws into the window's own surface, which is shifted
// instead of an offscreen target. Without a display, this test runs itself under Xvfb.
TEST(FrameShift, InAWindowTheWindowsSurfaceIsShiftedAlike) {
  if (std::getenv("DISPLAY")) return expectShiftedFramesAreWholeFrames(true);
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "xvfb-run is not installed (apt-get install xvfb xauth)";
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string command = "xvfb-run -a -s '-screen 0 640x480x24' '" + self +
                              "' --gtest_filter=FrameShift.InAWindow* 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_TRUE(pipe);
  std::string out;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0) << out;
  EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

}  // namespace
}  // namespace kiln
