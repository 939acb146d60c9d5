// When pictures are decoded: a picture loaded for a view at once, a sheet loaded at start-up
// with the first sprite made of it, and each only once.
#include "kiln/display/picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "kiln/display/image.h"
#include "kiln/sheet/sheet.h"

namespace kiln {
namespace {

class PictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = displayServices();
    clearPictureCache();
    DisplayServices services = saved;
    services.measureImage = [](const std::string& path,
                               std::string* error) -> std::optional<IntSize> {
      if (path.find("missing") != std::string::npos) {
        if (error) *error = "no such file";
        return std::nullopt;
      }
      return IntSize{200, 100};
    };
    services.resolveResource = [](const std::string& p) { return "/res/" + p; };
    services.preparePicture = [this](const std::string& file) {
      if (std::find(prepared.begin(), prepared.end(), file) == prepared.end())
        prepared.push_back(file);
    };
    setDisplayServices(services);
  }
  void TearDown() override {
    clearPictureCache();
    setDisplayServices(saved);
  }
  DisplayServices saved;
  std::vector<std::string> prepared;
};

TEST_F(PictureTest, APictureForAViewIsDecodedAtOnceAndASheetWithItsFirstSprite) {
  ASSERT_TRUE(loadPicture("bg.jpg"));
  EXPECT_EQ(prepared, std::vector<std::string>{"/res/bg.jpg"});

  auto letters = loadPicture("letters.png", nullptr, /*prepare=*/false);
  ASSERT_TRUE(letters);
  EXPECT_EQ(prepared.size(), 1u);  // only measured
  std::string error;
  auto sheet = SpriteSheet::fromGrid(letters, 50, 50, 0, &error);
  ASSERT_TRUE(sheet) << error;
  EXPECT_EQ(prepared.size(), 1u);
  Sprite first(sheet, 1);
  EXPECT_EQ(prepared, (std::vector<std::string>{"/res/bg.jpg", "/res/letters.png"}));
  Sprite second(sheet, 2);
  EXPECT_EQ(prepared.size(), 2u);

  // Loaded again, from the cache: nothing is read again.
  EXPECT_EQ(loadPicture("letters.png"), letters);
  std::string why;
  EXPECT_FALSE(loadPicture("missing.png", &why, false));
  EXPECT_NE(why.find("no such file"), std::string::npos) << why;
}

}  // namespace
}  // namespace kiln
