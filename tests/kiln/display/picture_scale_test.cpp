// Pictures chosen by scale: which copy the chooser takes, and what loading one at 2x or 3x gives
// the display (content sizes of the 1x picture, frames cut in the copy's pixels).
#include "kiln/display/picture_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "kiln/display/image.h"
#include "kiln/display/picture.h"
#include "kiln/sheet/sheet.h"

namespace kiln {
namespace {

TEST(PictureCopyName, GoesBeforeTheExtensionOfTheLastPart) {
  struct Case {
    const char* path;
    int scale;
    const char* copy;
  };
  const Case cases[] = {
      {"images/dot.png", 1, "images/dot.png"},
      {"images/dot.png", 2, "images/dot@2x.png"},
      {"images/titles/splash.jpg", 3, "images/titles/splash@3x.jpg"},
      {"images/sign.v2.png", 2, "images/sign.v2@2x.png"},
      {"images/a.b/sign", 3, "images/a.b/sign@3x"},
      {"images/.hidden", 2, "images/.hidden@2x"},
      {"/res/images/loading.jpg", 2, "/res/images/loading@2x.jpg"},
  };
  for (const auto& c : cases) EXPECT_EQ(pictureCopyName(c.path, c.scale), c.copy) << c.path;
}

// What a copy's name says of its pixels, read back as pictureCopyName writes it.
TEST(PictureCopyScale, IsTheScaleBeforeTheExtensionOfTheLastPartElseOne) {
  const std::pair<const char*, int> cases[] = {
      {"images/dot.png", 1},        {"images/dot@2x.png", 2},  {"images/bg/mapp@3x.jpg", 3},
      {"images/sign.v2@2x.png", 2}, {"images/a.b/sign@3x", 3}, {"images/a@2x.b/sign.png", 1},
      {"images/dot@4x.png", 1},     {"images/dot@1x.png", 1},  {"images/@3x.png", 1},
      {"images/dot@x.png", 1},      {"images/dot2x.png", 1},   {"", 1},
  };
  for (const auto& [path, scale] : cases) EXPECT_EQ(pictureCopyScale(path), scale) << path;
  for (int scale = 1; scale <= kLargestPictureCopy; ++scale)
    EXPECT_EQ(pictureCopyScale(pictureCopyName("images/bg/mapp.jpg", scale)), scale);
}

TEST(PictureFileForScale, TakesTheNearestCopyAtOrAboveTheScaleElseTheLargest) {
  struct Case {
    double scale;
    std::set<int> copies;  // which of 1x, 2x, 3x are there
    int chosen;
  };
  const Case cases[] = {
      {1, {1, 2, 3}, 1},
      {1.5, {1, 2, 3}, 2},
      {2, {1, 2, 3}, 2},
      {2.25, {1, 2, 3}, 3},
      {3, {1, 2, 3}, 3},
      {3.5, {1, 2, 3}, 3},
      {0.5, {1, 2, 3}, 1},
      {2.0000001, {1, 2, 3}, 2},
      {1.5, {1, 3}, 3},   // no 2x: the 3x, drawn smaller, not the 1x enlarged
      {2.25, {1, 2}, 2},  // no 3x: the largest there is
      {3.5, {1}, 1},      // a picture without copies is enlarged
      {1, {2, 3}, 2},     // no 1x (the larger one drawn smaller)
      {std::nan(""), {1, 2, 3}, 1},
  };
  for (const auto& c : cases) {
    const std::string path = "images/titles/splash.v2.jpg";
    auto chosen = pictureFileForScale(path, c.scale, [&](const std::string& file) {
      for (int s : c.copies)
        if (file == pictureCopyName(path, s)) return true;
      return false;
    });
    EXPECT_EQ(chosen.scale, c.chosen) << "scale " << c.scale;
    EXPECT_EQ(chosen.path, pictureCopyName(path, c.chosen)) << "scale " << c.scale;
  }
  auto none = pictureFileForScale("images/gone.png", 3, [](const std::string&) { return false; });
  EXPECT_EQ(none.path, "images/gone.png");
  EXPECT_EQ(none.scale, 1);
}

// Loads from a pretend resource folder whose files have the given pixel sizes, at a content
// scale the test sets.
class ScaledLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = displayServices();
    DisplayServices services = saved;
    services.measureImage = [this](const std::string& file,
                                   std::string* error) -> std::optional<IntSize> {
      if (auto it = files.find(file); it != files.end()) return it->second;
      if (error) *error = "no such file";
      return std::nullopt;
    };
    services.resolveResource = [](const std::string& p) { return "/res/" + p; };
    services.preparePicture = {};
    services.contentScale = [this] { return scale; };
    setDisplayServices(services);
  }
  void TearDown() override { setDisplayServices(saved); }

  DisplayServices saved;
  double scale = 1;
  std::map<std::string, IntSize> files = {
      {"/res/car.png", {60, 40}},      {"/res/car@2x.png", {120, 80}},
      {"/res/car@3x.png", {180, 120}}, {"/res/plain.png", {30, 20}},
      {"/res/odd.png", {31, 21}},      {"/res/odd@3x.png", {92, 63}},  // not 3 x 31 wide
  };
};

TEST_F(ScaledLoadTest, ACopyAtTwoOrThreeTimesShowsAtTheSizeOfTheOneTimesPicture) {
  for (double s : {1.0, 2.0, 2.25, 3.0}) {
    scale = s;
    clearPictureCache();
    auto car = loadPicture("car.png");
    ASSERT_TRUE(car) << s;
    const int expected = s > 2 ? 3 : static_cast<int>(s);
    EXPECT_EQ(car->path, pictureCopyName("/res/car.png", expected)) << s;
    EXPECT_EQ(car->scale, expected) << s;
    EXPECT_EQ(car->size.w, 60) << s;
    EXPECT_EQ(car->size.h, 40) << s;
    EXPECT_EQ(car->pixelSize().w, 60 * expected) << s;
    Image image(car);
    EXPECT_DOUBLE_EQ(image.width(), 60) << s;
    EXPECT_DOUBLE_EQ(image.height(), 40) << s;
  }
}

TEST_F(ScaledLoadTest, WithoutALargerCopyTheOneTimesPictureIsTakenAndEnlarged) {
  scale = 3;
  auto plain = loadPicture("plain.png");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->path, "/res/plain.png");
  EXPECT_EQ(plain->scale, 1);
  // A copy that is not three times a whole size cannot be cut: the 1x picture is used.
  auto odd = loadPicture("odd.png");
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->path, "/res/odd.png");
  EXPECT_EQ(odd->size.w, 31);
  std::string why;
  EXPECT_FALSE(loadPicture("gone.png", &why));
  EXPECT_NE(why.find("gone.png"), std::string::npos) << why;
}

TEST_F(ScaledLoadTest, EachScaleKeepsItsOwnCopyAndAFileWrittenAgainIsMeasuredAgain) {
  scale = 1;
  auto one = loadPicture("car.png");
  scale = 3;
  auto three = loadPicture("car.png");
  ASSERT_TRUE(one && three);
  EXPECT_EQ(one->scale, 1);
  EXPECT_EQ(three->scale, 3);
  EXPECT_EQ(loadPicture("car.png"), three);
  files["/res/car@3x.png"] = {240, 150};  // now 80 x 50 content units
  pictureFileChanged("/res/car@3x.png");
  auto again = loadPicture("car.png");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->size.w, 80);
  EXPECT_EQ(again->size.h, 50);
}

TEST_F(ScaledLoadTest, ASheetFromALargerCopyIsCutInItsPixelsAndItsSpritesKeepTheirSize) {
  FrameRecord trimmed{.name = "lamp.png",
                      .textureRect = {40, 0, 18, 16},
                      .spriteColorRect = {1, 2, 18, 16},
                      .spriteSourceSize = {20, 20},
                      .spriteTrimmed = true};
  FrameList list{{untrimmedFrame("body.png", {0, 0, 40, 40}), trimmed}};
  for (int s : {2, 3}) {
    scale = s;
    clearPictureCache();
    std::string error;
    auto sheet = SpriteSheet::fromFrameList(loadPicture("car.png"), list, &error);
    ASSERT_TRUE(sheet) << error;
    EXPECT_EQ(sheet->frame(2).textureRect.x, 40) << s;
    const FrameRecord& pixels = sheet->pixelFrame(2);
    EXPECT_EQ(pixels.textureRect.x, 40 * s);
    EXPECT_EQ(pixels.textureRect.w, 18 * s);
    EXPECT_EQ(pixels.spriteColorRect.y, 2 * s);
    EXPECT_EQ(pixels.spriteSourceSize.w, 20 * s);
    Sprite lamp(sheet, 2);
    EXPECT_DOUBLE_EQ(lamp.width(), 20) << s;

    auto grid = SpriteSheet::fromGrid(loadPicture("car.png"), 20, 20, 0, &error);
    ASSERT_TRUE(grid) << error;
    EXPECT_EQ(grid->frameCount(), 6) << s;  // 3 x 2 of 20 content units
    EXPECT_EQ(grid->pixelFrame(6).textureRect.x, 40 * s);
    EXPECT_EQ(grid->pixelFrame(6).textureRect.y, 20 * s);
  }
}

}  // namespace
}  // namespace kiln
