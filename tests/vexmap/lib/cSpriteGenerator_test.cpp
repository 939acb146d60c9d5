#include "vexmap/lib/cSpriteGenerator.h"

#include <gtest/gtest.h>

#include "app_fixture.h"

namespace vexmap {
namespace {

namespace fs = std::filesystem;
using testing::thrown;

// The soundboard's sheet: 44 frames of 85 x 85, eleven to a row, four rows.
constexpr const char* kSigns = "images/signs.png";

class SpriteGeneratorTest : public testing::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    fs::create_directories(root / "resources" / "images");
    fs::copy_file(fs::path(VEXMAP_ASSETS_DIR) / kSigns, root / "resources" / kSigns);
    startLog(DEBUG__INFO);
  }
};

TEST_F(SpriteGeneratorTest, FramesCountFromTheTopLeftAlongEachRowThenDownwards) {
  auto signs = cSpriteGenerator::create(kSigns, 85, 85, 44);
  EXPECT_EQ(signs->miMaxSprites, 44);
  ASSERT_EQ(signs->maSpriteSets.size(), 44u);
  for (int n = 1; n <= 44; ++n) EXPECT_EQ(signs->maSpriteSets[n - 1].frame, n);
  struct Case {
    int n, x, y;
  } cases[] = {{1, 0, 0}, {11, 850, 0}, {12, 0, 85}, {44, 850, 255}};
  for (const auto& c : cases) {
    auto sprite = signs->getSprite(c.n);
    EXPECT_EQ(sprite->frame(), c.n);
    const kiln::IntRect& r = sprite->sheet()->frame(c.n).textureRect;
    EXPECT_EQ(std::tuple(r.x, r.y, r.w, r.h), std::tuple(c.x, c.y, 85, 85)) << c.n;
    EXPECT_EQ(std::tuple(sprite->width(), sprite->height()), std::tuple(85.0, 85.0));
  }
  EXPECT_NE(signs->getSprite(3), signs->getSprite(3));  // a new object every time
  EXPECT_EQ(thrown([&] { signs->getSprite(0); }), "cSpriteGenerator: no frame 0 in a sheet of 44");
  EXPECT_EQ(thrown([&] { signs->getSprite(45); }),
            "cSpriteGenerator: no frame 45 in a sheet of 44");
}

TEST_F(SpriteGeneratorTest, RandomSpritesDrawEveryFrameWithEqualChance) {
  auto signs = cSpriteGenerator::create(kSigns, 85, 85, 44);
  constexpr int kPerFrame = 1000;
  std::vector<int> drawn(45, 0);
  for (int i = 0; i < 44 * kPerFrame; ++i) {
    int frame = signs->getRandomSprite()->frame();
    ASSERT_GE(frame, 1);
    ASSERT_LE(frame, 44);
    ++drawn[frame];
  }
  // The generator is never seeded, so the counts are the same every run; about five standard
  // deviations either side.
  for (int n = 1; n <= 44; ++n) {
    EXPECT_GT(drawn[n], kPerFrame - 150) << "frame " << n;
    EXPECT_LT(drawn[n], kPerFrame + 150) << "frame " << n;
  }
}

TEST_F(SpriteGeneratorTest, AnImageThatGivesNoSheetIsAnError) {
  struct Case {
    const char* file;
    int w, h, count;
  } cases[] = {
      {"images/nowhere.png", 85, 85, 44},  // no such file
      {kSigns, 85, 85, 45},                // one frame more than fits
      {kSigns, 0, 85, 1},                  // frames without a size
      {kSigns, 85, 85, 0},                 // no frames
  };
  for (const auto& c : cases)
    EXPECT_EQ(thrown([&] { cSpriteGenerator::create(c.file, c.w, c.h, c.count); }),
              std::string("couldnt create a spritesheet from file: ") + c.file)
        << c.count;
}

}  // namespace
}  // namespace vexmap
