// Cutting sheets: frame lists numbered from 1, grids numbered row by row, bad frames refused.
#include "kiln/sheet/sheet.h"

#include <gtest/gtest.h>

namespace kiln {
namespace {

// Carries a name and a size but no pixels: the sheets here are cut from the size alone.
PictureRef picture(int w, int h) {
  return std::make_shared<const Picture>(Picture{"sheet.png", {w, h}});
}

TEST(SpriteSheet, FrameListFramesAreNumberedFromOneInListOrder) {
  FrameList list{{untrimmedFrame("dash.png", {0, 0, 100, 50}),
                  untrimmedFrame("wheel.png", {100, 0, 60, 60}),
                  untrimmedFrame("lamp.png", {0, 50, 20, 20})}};
  std::string error;
  auto sheet = SpriteSheet::fromFrameList(picture(160, 80), list, &error);
  ASSERT_TRUE(sheet) << error;
  EXPECT_EQ(sheet->frameCount(), 3);
  EXPECT_EQ(sheet->frameNumber("dash.png"), 1);
  EXPECT_EQ(sheet->frameNumber("lamp.png"), 3);
  // 0 stands for a name the list does not hold, which numbering from 1 leaves free.
  EXPECT_EQ(sheet->frameNumber("bonnet.png"), 0);
  EXPECT_EQ(sheet->frame(2).textureRect.x, 100);
}

TEST(SpriteSheet, GridFramesAreNumberedRowByRowFromTheTopLeft) {
  std::string error;
  // A frame count of 0 takes every cell that fits: 255 / 85 gives 3 columns and 170 / 85 gives 2
  // rows, 6 in all, so frame 4 opens the second row at (0, 85).
  auto sheet = SpriteSheet::fromGrid(picture(255, 170), 85, 85, 0, &error);  // 3 x 2
  ASSERT_TRUE(sheet) << error;
  ASSERT_EQ(sheet->frameCount(), 6);
  struct Expect {
    int frame, x, y;
  };
  for (auto e : {Expect{1, 0, 0}, Expect{3, 170, 0}, Expect{4, 0, 85}, Expect{6, 170, 85}}) {
    EXPECT_EQ(sheet->frame(e.frame).textureRect.x, e.x) << e.frame;
    EXPECT_EQ(sheet->frame(e.frame).textureRect.y, e.y) << e.frame;
    EXPECT_EQ(sheet->frame(e.frame).textureRect.w, 85);
  }
  // A count below the 6 cells is kept to.
  auto fewer = SpriteSheet::fromGrid(picture(255, 170), 85, 85, 4, &error);
  ASSERT_TRUE(fewer);
  EXPECT_EQ(fewer->frameCount(), 4);
}

TEST(SpriteSheet, FramesOutsideThePictureAreRefusedWithAClearError) {
  struct Case {
    const char* what;
    FrameRecord frame;
    const char* mentions;
  };
  FrameRecord turned = untrimmedFrame("tall.png", {0, 0, 10, 90});
  turned.textureRotated = true;  // occupies 90 x 10: too wide for 80
  // The picture is 80 x 40: 50 + 40 = 90 passes its right edge and 30 + 20 = 50 its bottom, while
  // the empty frame lies inside it and is refused for its width of 0.
  const Case cases[] = {
      {"past the right edge", untrimmedFrame("wide.png", {50, 0, 40, 10}), "wide.png"},
      {"past the bottom", untrimmedFrame("low.png", {0, 30, 10, 20}), "low.png"},
      {"negative origin", untrimmedFrame("left.png", {-1, 0, 10, 10}), "left.png"},
      {"empty", untrimmedFrame("none.png", {0, 0, 0, 10}), "empty"},
      {"turned, too wide", turned, "tall.png"},
  };
  for (const auto& c : cases) {
    // A good frame comes first, so the error must name the bad one as frame 2, counted from 1.
    FrameList list{{untrimmedFrame("fine.png", {0, 0, 10, 10}), c.frame}};
    std::string error;
    EXPECT_FALSE(SpriteSheet::fromFrameList(picture(80, 40), list, &error)) << c.what;
    EXPECT_NE(error.find("frame 2"), std::string::npos) << c.what << ": " << error;
    EXPECT_NE(error.find(c.mentions), std::string::npos) << c.what << ": " << error;
  }
}

TEST(SpriteSheet, GridThatDoesNotFitIsRefused) {
  std::string error;
  // 100 / 85 leaves room for one column and one row, so a second frame has no cell.
  EXPECT_FALSE(SpriteSheet::fromGrid(picture(100, 100), 85, 85, 2, &error));
  EXPECT_NE(error.find("do not fit"), std::string::npos) << error;
  EXPECT_FALSE(SpriteSheet::fromGrid(picture(100, 100), 0, 10, 0, &error));
  EXPECT_FALSE(SpriteSheet::fromGrid(nullptr, 10, 10, 0, &error));
  EXPECT_FALSE(SpriteSheet::fromFrameList(picture(10, 10), FrameList{}, &error));
}

}  // namespace
}  // namespace kiln
