// Lettering from pictures: registering a character set and laying out one line of it.
#include "kiln/services/bitmap_text.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "../../support/files.h"
#include "../../support/headless_engine.h"
#include "../../support/png_header.h"
#include "kiln/display/image.h"

namespace kiln {
namespace {

namespace fs = std::filesystem;

// Three letters on a 200 x 100 sheet: A is trimmed (its visible 30 x 40 stand at (5, 3) inside
// 40 x 50), B and C are untrimmed.
CharacterSetDef threeLetters() {
  FrameRecord a{.name = "a.png",
                .textureRect = {0, 0, 30, 40},
                .spriteColorRect = {5, 3, 30, 40},
                .spriteSourceSize = {40, 50},
                .spriteTrimmed = true};
  // Characters pair with frames by position, A with a.png and so on; the space has a width but no
  // frame.
  return {.frames = {{a, untrimmedFrame("b.png", {40, 0, 20, 60}),
                      untrimmedFrame("c.png", {70, 0, 25, 45})}},
          .image = "letters.png",
          .characters = "ABC",
          .spaceWidth = 15};
}

class BitmapTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registering a set looks for its picture among the resources, so the header is written before
    // any test body runs.
    testing::writePngHeader(root / "letters.png", 200, 100);
    EngineConfig config;
    config.device.resources = root.string();
    engine = testing::makeHeadlessEngine(config);
  }
  void TearDown() override {
    // The sets are let go before the engine is destroyed; left to the fixture's own destruction
    // they would outlive it.
    textEffects.clear();
    engine.reset();
  }
  TextEffects& effects() { return textEffects; }

  testing::ScratchFolder scratch{"kiln-bitmap-text"};
  fs::path root = scratch.path();
  std::unique_ptr<Engine> engine;
  TextEffects textEffects;
};

// Left edges of the letters of a line, in order.
std::vector<double> lefts(const BitmapText& line) {
  std::vector<double> out;
  // x is the centre of a letter, so half its width is taken off to reach the left edge.
  for (const auto& child : line.children()) out.push_back(child->x() - child->width() / 2);
  return out;
}

TEST_F(BitmapTextTest, LettersAdvanceByTheirUntrimmedWidthPlusTheSpacing) {
  std::string error;
  ASSERT_TRUE(effects().registerSet("three", threeLetters(), &error)) << error;
  // With a spacing of -7, B starts at 40 - 7 = 33 and C at 33 + 20 - 7 = 46. The width ends with
  // the last letter, 46 + 25 = 71, as no spacing follows it.
  struct Case {
    const char* text;
    double spacing;
    std::vector<double> lefts;
    double width;
  } cases[] = {
      {"ABC", 0, {0, 40, 60}, 85},
      {"ABC", -7, {0, 33, 46}, 71},
      {"A B", 0, {0, 55}, 75},  // a space advances 15
      {"A B", 2, {0, 59}, 79},  // spacing after the A and after the space
      {" A", 0, {15}, 55},      // a leading space moves the first letter
      {"", 0, {}, 0},
  };
  for (const auto& c : cases) {
    auto line = effects().newText("three", c.text, c.spacing, &error);
    ASSERT_TRUE(line) << error;
    EXPECT_EQ(lefts(*line), c.lefts) << c.text << " spacing " << c.spacing;
    // An empty line has no letters to bound, so only its text is checked.
    if (!c.lefts.empty()) {
      auto box = line->contentBounds();
      EXPECT_DOUBLE_EQ(box.xMax, c.width) << c.text;
    }
    EXPECT_EQ(line->text(), c.text);
  }
}

TEST_F(BitmapTextTest, LettersKeepTheirUntrimmedSizeTopsAlignedAndTheTallestSetsTheLine) {
  std::string error;
  ASSERT_TRUE(effects().registerSet("three", threeLetters(), &error)) << error;
  auto line = effects().newText("three", "AB", 0, &error);
  ASSERT_TRUE(line);
  ASSERT_EQ(line->numChildren(), 2u);
  auto a = std::static_pointer_cast<Sprite>(line->child(0));
  // The size is the 40 x 50 the letter had before trimming, not the 30 x 40 it takes up on the
  // sheet.
  EXPECT_DOUBLE_EQ(a->width(), 40);
  EXPECT_DOUBLE_EQ(a->height(), 50);
  EXPECT_DOUBLE_EQ(a->y() - a->height() / 2, 0);
  // Frames count from 1, so A is frame 1 and B is frame 2.
  EXPECT_EQ(a->frame(), 1);
  EXPECT_EQ(std::static_pointer_cast<Sprite>(line->child(1))->frame(), 2);
  // B is the tallest at 60, against 50 for A and 45 for C; the set reports the same height by
  // name.
  EXPECT_DOUBLE_EQ(line->lineHeight(), 60);
  EXPECT_DOUBLE_EQ(effects().lineHeight("three"), 60);
}

TEST_F(BitmapTextTest, CharactersOutsideTheSetAreLeftOutAndNamed) {
  std::string error;
  ASSERT_TRUE(effects().registerSet("three", threeLetters(), &error)) << error;
  std::string skipped;
  auto line = effects().newText("three", "AxB!", 0, &error, &skipped);
  ASSERT_TRUE(line);
  // The x takes up no room: B starts at 40, right where A ends.
  EXPECT_EQ(lefts(*line), (std::vector<double>{0, 40}));
  EXPECT_EQ(skipped, "x!");
}

TEST_F(BitmapTextTest, BadRegistrationsAndUnknownSetsAreRefusedWithAReason) {
  auto missingImage = threeLetters();
  missingImage.image = "nowhere.png";
  auto tooFewCharacters = threeLetters();
  tooFewCharacters.characters = "AB";
  auto twice = threeLetters();
  // Three characters for three frames, so the count is right and only the repeated A can be at
  // fault.
  twice.characters = "ABA";
  auto outside = threeLetters();
  // 190 + 25 = 215 runs past the sheet's width of 200.
  outside.frames.frames[2].textureRect = {190, 0, 25, 45};
  struct Case {
    const char* name;
    CharacterSetDef def;
    const char* mentions;
  } cases[] = {
      {"", threeLetters(), "name"},
      {"img", missingImage, "nowhere.png"},
      {"few", tooFewCharacters, "2 characters for 3 frames"},
      {"twice", twice, "'A' comes twice"},
      {"outside", outside, "c.png"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(effects().registerSet(c.name, c.def, &error)) << c.name;
    EXPECT_NE(error.find(c.mentions), std::string::npos) << c.name << ": " << error;
    // A refused set must leave nothing behind under its name.
    EXPECT_FALSE(effects().hasSet(c.name));
  }
  std::string error;
  ASSERT_TRUE(effects().registerSet("three", threeLetters(), &error)) << error;
  // Even an identical set is refused the second time, so a name in use is not overwritten.
  EXPECT_FALSE(effects().registerSet("three", threeLetters(), &error));
  EXPECT_NE(error.find("already registered"), std::string::npos) << error;
  EXPECT_FALSE(effects().newText("four", "AB", 0, &error));
  EXPECT_NE(error.find("\"four\""), std::string::npos) << error;
}

}  // namespace
}  // namespace kiln
