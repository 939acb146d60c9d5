/*
 * Checks how a sprite-sheet font is built and how it sets a text, down to the position of single
 * letters. The fixture copies the diamond sheet into the test's assets, and create joins it with a
 * frame list and a character mapping. newText then moves a pen along the line, and the tests
 * compare the sprites it leaves, the pen's end and the logged errors with worked numbers. The
 * debug flag belongs to the class and is shared by its fonts, so the fixture saves it and puts it
 * back.
 */
#include "vexmap/widget/cBitmapFont.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "kiln/display/image.h"
#include "kiln/display/shapes.h"
#include "vexmap/tex/diamondfont.h"
#include "vexmap/tex/diamondmap.h"
#include "widget_fixture.h"

namespace vexmap {
namespace {

using testing::thrown;

constexpr const char* kDiamond = "images/fonts/diamondfont.png";
// Half the average of the 26 diamond frame widths (1384 in all).
constexpr double kDiamondSpace = 1384.0 / 26 * 0.5;

kiln::Value diamondMap() {
  return tex::diamondmap::getCharMapping();
}

class BitmapFontTest : public testing::WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    copyAssets({kDiamond});
    savedDebug_ = cBitmapFont::state().classDebug;
  }
  void TearDown() override {
    // Restored here and not in the test that sets it, because a failed ASSERT leaves that test
    // early and the outlines would stay on for the tests after it.
    cBitmapFont::state().classDebug = savedDebug_;
    WidgetTest::TearDown();
  }
  std::shared_ptr<cBitmapFont> diamond() {
    return cBitmapFont::create(kDiamond, tex::diamondfont::getSpriteSheetData, diamondMap());
  }
  // The letters' top-left corners and frames, in the group's own coordinates.
  struct Placed {
    double x, y;
    // Counts from 1: "A" is frame 1 and "B" is frame 2.
    int frame;
    bool operator==(const Placed&) const = default;
  };
  static std::vector<Placed> placed(const cBitmapText& text) {
    std::vector<Placed> out;
    for (const auto& child : text.children()) {
      auto sprite = std::dynamic_pointer_cast<kiln::Sprite>(child);
      // The debug outline is a Rect among the children; skipping it leaves just the letters to
      // compare.
      if (!sprite) continue;
      kiln::Bounds box = sprite->localMatrix().apply(sprite->geometry());
      out.push_back({box.xMin, box.yMin, sprite->frame()});
    }
    return out;
  }
  std::vector<std::string> errors() const { return messages("ERROR"); }

 private:
  bool savedDebug_ = false;
};

TEST_F(BitmapFontTest, TheDiamondFontMeasuresItsFrames) {
  auto font = diamond();
  EXPECT_EQ(font->maxHeight, 99);
  EXPECT_DOUBLE_EQ(font->spaceWidth, kDiamondSpace);
  EXPECT_EQ(font->spriteSets.size(), 26u);
  EXPECT_EQ(font->charMapping.size(), 26u);
}

TEST_F(BitmapFontTest, ABIsSetAsTheWorkedExampleHasIt) {
  auto text = diamond()->newText("AB");
  // "A" at -6 on the line's top; "B" at 53 - 12, six units higher; the pen ends at 103.
  EXPECT_EQ(placed(*text), (std::vector<Placed>{{-6, 0, 1}, {41, -6, 2}}));
  // "A" moves the pen by 53 and "B" by 50, each with the spacing of 5 included.
  EXPECT_EQ(text->advance(), 103);
  EXPECT_EQ(text->width(), 103);
  // The group turns and scales about the middle of its advance and of the letters' height.
  EXPECT_EQ(text->referencePoint(), kiln::ReferencePoint::Center);
  EXPECT_DOUBLE_EQ(text->anchor().x, 51.5);
  // The letters reach from the top of "B" at -6 down to 84, so the middle is 39.
  EXPECT_DOUBLE_EQ(text->anchor().y, (-6 + 84) / 2.0);
  EXPECT_TRUE(errors().empty());
}

TEST_F(BitmapFontTest, SpacesAdvanceWithoutDrawingAndTheSpacingIsTheFontsOwn) {
  auto font = diamond();
  auto spaced = font->newText("A B");
  // A space moves the pen by about 26.6 without the spacing of 5, so "B" lands at 53 + 26.6 - 12,
  // about 67.6.
  EXPECT_EQ(placed(*spaced), (std::vector<Placed>{{-6, 0, 1}, {53 + kDiamondSpace - 12, -6, 2}}));
  EXPECT_DOUBLE_EQ(spaced->width(), 103 + kDiamondSpace);
  // A trailing space widens the line by one space and draws nothing.
  auto trailing = font->newText("AB ");
  EXPECT_EQ(trailing->numChildren(), 2u);
  EXPECT_DOUBLE_EQ(trailing->width(), 103 + kDiamondSpace);
  // A font that sets its own spacing no longer reads the class value.
  font->charSpacing = 0;
  // The spacing follows each letter, the last one too, so setting it to 0 takes off 10: 103
  // becomes 93.
  EXPECT_EQ(font->newText("AB")->width(), 93);
  EXPECT_EQ(cBitmapFont::classCharSpacing, 5);
}

TEST_F(BitmapFontTest, CharactersTheFontCannotDrawAreLoggedAndLeftOut) {
  kiln::Table map = tex::diamondmap::getCharMapping();
  // A complete entry whose ref names no frame. create accepts it, since the mapping check looks at
  // the members and not at the frames; the error is logged once a text uses the letter.
  map.set("Q", kiln::Table{{"ref", "nope.png"}, {"dx_pre", 0}, {"dx_post", 0}, {"dy", 0}});
  auto font = cBitmapFont::create(kDiamond, tex::diamondfont::getSpriteSheetData, map);
  struct Case {
    const char* text;
    std::size_t letters;
    double width;
    std::vector<std::string> errors;
  } cases[] = {
      {"", 0, 0, {}},
      {"ab", 0, 0, {"Char a mapping is not defined", "Char b mapping is not defined"}},
      {"Ab", 1, 53, {"Char b mapping is not defined"}},
      {"AQ", 1, 53, {"no sprite with ref nope.png"}},
      {"   ", 0, 3 * kDiamondSpace, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The trace grows through the loop; without this, errors() would also return the messages of
    // earlier cases.
    trace.lines.clear();
    auto text = font->newText(c.text);
    EXPECT_EQ(text->numChildren(), c.letters);
    // A letter left out does not move the pen, not even by the spacing: "Ab" is as wide as "A"
    // alone.
    EXPECT_DOUBLE_EQ(text->width(), c.width);
    EXPECT_EQ(errors(), c.errors);
  }
  // A value that is not text throws, unlike a letter that cannot be drawn; a number is not turned
  // into its digits.
  EXPECT_EQ(thrown([&] { font->newText(42); }), "not a string");
  EXPECT_EQ(thrown([&] { font->newText(kiln::Value()); }), "not a string");
}

TEST_F(BitmapFontTest, InDebugEveryTextIsOutlinedInRed) {
  auto font = diamond();
  EXPECT_EQ(font->newText("AB")->numChildren(), 2u);
  cBitmapFont::state().classDebug = true;  // read when the text is made
  auto text = font->newText("AB");
  ASSERT_EQ(text->numChildren(), 3u);
  auto outline = std::dynamic_pointer_cast<kiln::Rect>(text->child(2));
  ASSERT_TRUE(outline);
  kiln::Bounds box = outline->localMatrix().apply(outline->geometry());
  EXPECT_EQ(box.xMin, 0);
  EXPECT_EQ(box.yMin, 0);
  EXPECT_EQ(box.width(), 103);
  // The outline takes the font's maxHeight of 99, not the 90 that these two letters span.
  EXPECT_EQ(box.height(), 99);
  EXPECT_EQ(outline->fill().a, 0);
  EXPECT_EQ(outline->stroke().r, 1);
  EXPECT_EQ(outline->stroke().g, 0);
  EXPECT_EQ(outline->strokeWidth(), 4);
  EXPECT_EQ(text->width(), 103);
}

// An entry with every member, less the one named.
kiln::Table entryWithout(const std::string& missing) {
  kiln::Table entry{{"ref", "a.png"}, {"dx_pre", 0}, {"dx_post", 0}, {"dy", 0}};
  // An empty name matches no member, so entryWithout("") returns the complete entry.
  entry.erase(missing);
  return entry;
}

TEST_F(BitmapFontTest, BadFontDataStopsWithItsMessage) {
  cFrameListModule frames = tex::diamondfont::getSpriteSheetData;
  // Holds no function at all, whereas the next one is a function that returns no frames; each has
  // its own message.
  cFrameListModule none;
  cFrameListModule empty = [] { return kiln::FrameList{}; };
  // A frame reaching outside the picture (the sheet is 507 wide).
  cFrameListModule outside = [] {
    // 500 + 54 = 554, which is past the right edge at 507.
    return kiln::FrameList{{kiln::untrimmedFrame("a.png", {500, 0, 54, 84})}};
  };
  // With both members gone the message names ref, so ref is tested before dy.
  kiln::Table noRefNoDy = entryWithout("ref");
  noRefNoDy.erase("dy");
  // A dy given as text is reported as missing, although it reads as a number.
  kiln::Table textDy = entryWithout("dy");
  textDy.set("dy", "-6");
  struct Case {
    std::string image;
    cFrameListModule frames;
    std::optional<kiln::Value> map;
    std::string message;
  } cases[] = {
      {"", none, std::nullopt, "no sprite file"},
      {kDiamond, none, std::nullopt, "no sprite data"},
      {kDiamond, frames, std::nullopt, "no character mapping"},
      {kDiamond, frames, kiln::Value(), "no character mapping"},
      {kDiamond, empty, diamondMap(), "no Spritesheetdata"},
      {"images/fonts/missing.png", frames, diamondMap(), "bad spritesheet"},
      {kDiamond, outside, diamondMap(), "bad spritesheet"},
      {kDiamond, frames, kiln::Value("A"), "not a table"},
      {kDiamond, frames, kiln::Table{{"", entryWithout("")}}, "bad mapping - key missing"},
      {kDiamond, frames, kiln::Table{{"A", 3}}, "bad mapping - mapping missing for A"},
      {kDiamond, frames, kiln::Table{{"A", entryWithout("ref")}},
       "bad mapping - ref missing for A"},
      {kDiamond, frames, kiln::Table{{"B", entryWithout("dx_pre")}},
       "bad mapping - dx_pre missing for B"},
      {kDiamond, frames, kiln::Table{{"C", entryWithout("dx_post")}},
       "bad mapping - dx_post missing for C"},
      {kDiamond, frames, kiln::Table{{"D", entryWithout("dy")}}, "bad mapping - dy missing for D"},
      {kDiamond, frames, kiln::Table{{"E", noRefNoDy}}, "bad mapping - ref missing for E"},
      {kDiamond, frames, kiln::Table{{"F", textDy}}, "bad mapping - dy missing for F"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(thrown([&] { cBitmapFont::create(c.image, c.frames, c.map); }), c.message)
        << c.message;
  }
  // The check on its own, as create uses it: the shipped mapping passes.
  EXPECT_EQ(thrown([] { cBitmapFont::checkValidMapping(diamondMap()); }), "(nothing thrown)");
}

}  // namespace
}  // namespace vexmap
