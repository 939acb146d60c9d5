/*
 * Checks how a text is broken into lines, placed and replaced, with sizes worked out from the
 * headless engine's fixed measures. The text is cut into pieces that end after a space, comma,
 * hyphen or line break; pieces fill a line up to maxWidth, and wrapping stops before a line that
 * would pass maxHeight. The lines become Text children in order from the top, so the tests read
 * the result back from the children: their strings, and the bounds that show where alignment put
 * them. setText lays out an existing widget afresh.
 */
#include "vexmap/widget/cMultiLineText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "widget_fixture.h"

namespace vexmap {
namespace {

using testing::thrown;

// The headless engine measures a character as 0.55 of the size wide and a line as 1.17 of it
// high: at size 20 a character is 11 wide and a line 23.4 high.
constexpr double kSize = 20;
constexpr double kChar = 11;
constexpr double kLine = 23.4;
// The size whose lines are exactly 40 high; a character is then about 18.8 wide.
constexpr double kSize40 = 40 / 1.17;

class MultiLineTextTest : public testing::WidgetTest {
 protected:
  // The cast is unchecked and relies on the widget having no children other than its Text lines.
  static std::vector<std::string> texts(const cMultiLineText& widget) {
    std::vector<std::string> out;
    for (const auto& line : widget.children())
      out.push_back(std::static_pointer_cast<kiln::Text>(line)->text());
    return out;
  }
  static std::vector<double> tops(const cMultiLineText& widget) {
    std::vector<double> out;
    // Taken from the bounds and not from the position, because a centred line is not placed by its
    // top edge.
    for (const auto& line : widget.children()) out.push_back(line->contentBounds().yMin);
    return out;
  }
};

struct WrapCase {
  const char* name;
  std::string text;
  double size;
  double maxWidth;
  // Left empty for no limit on the height.
  std::optional<double> maxHeight;
  std::vector<std::string> lines;
  std::vector<double> tops;
};

TEST_F(MultiLineTextTest, WrapsAfterSeparatorsAndCutsAtTheHeightLimit) {
  // A line may be exactly as wide as maxWidth: 13 characters of 11 fit into 143. The height limit
  // does not apply to a text that fits on one line, so the first case shows its 23.4-high line
  // despite a limit of 10. A first piece that is too wide is not split; it moves to the second
  // line and leaves an empty first line of full height. In the 40-high cases "aa " is about 56.4
  // wide, so a width of 60 holds one piece to a line.
  const WrapCase cases[] = {
      {"fits, though higher than maxHeight",
       "one two three",
       kSize,
       13 * kChar,
       10,
       {"one two three"},
       {0}},
      {"empty text", "", kSize, 100, std::nullopt, {""}, {0}},
      {"third word on a second line",
       "one two three",
       kSize,
       100,
       std::nullopt,
       {"one two ", "three"},
       {0, kLine}},
      {"first piece wider than the width",
       "abcdefghijkl mn",
       kSize,
       100,
       std::nullopt,
       {"", "abcdefghijkl ", "mn"},
       {0, kLine, 2 * kLine}},
      {"break after the hyphen",
       "red,green-blue",
       kSize,
       10 * kChar,
       std::nullopt,
       {"red,green-", "blue"},
       {0, kLine}},
      {"break after the comma too",
       "red,green-blue",
       kSize,
       70,
       std::nullopt,
       {"red,", "green-", "blue"},
       {0, kLine, 2 * kLine}},
      {"two spaces: a piece of one space",
       "ab  cd",
       kSize,
       3 * kChar,
       std::nullopt,
       {"ab ", " cd"},
       {0, kLine}},
      {"a line break is a separator",
       "ab\ncd ef",
       kSize,
       3 * kChar,
       std::nullopt,
       {"ab\n", "cd ", "ef"},
       {0, kLine, 2 * kLine}},
      {"five 40-high lines in 200",
       "aa bb cc dd ee ff gg",
       kSize40,
       60,
       200,
       {"aa ", "bb ", "cc ", "dd ", "ee "},
       {0, 40, 80, 120, 160}},
      {"four in 199",
       "aa bb cc dd ee ff gg",
       kSize40,
       60,
       199,
       {"aa ", "bb ", "cc ", "dd "},
       {0, 40, 80, 120}},
      {"no limit",
       "aa bb cc dd ee ff gg",
       kSize40,
       60,
       std::nullopt,
       {"aa ", "bb ", "cc ", "dd ", "ee ", "ff ", "gg"},
       {0, 40, 80, 120, 160, 200, 240}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto widget = cMultiLineText::create(cMultiLineText::Props{
        .text = c.text, .maxWidth = c.maxWidth, .maxHeight = c.maxHeight, .fontsize = c.size});
    // Separators stay at the end of their line, so the lines joined together give the whole text
    // back unless the height cut it.
    EXPECT_EQ(texts(*widget), c.lines);
    std::vector<double> got = tops(*widget);
    // Stops on a different count, because the loop below reads both lists with one index.
    ASSERT_EQ(got.size(), c.tops.size());
    // The tops come from rounded products such as 1.17 times the size, hence the tolerance. A line
    // may end exactly on the limit: the fifth 40-high line ends at 200, which a maxHeight of 200
    // allows and 199 does not.
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.tops[i], 1e-9) << i;
    EXPECT_EQ(widget->text, c.text);  // also the part that was cut off
  }
}

TEST_F(MultiLineTextTest, TheCutIsLoggedAndTheLastShownLineStillReported) {
  // Two lines of 40 fill the 80, and "cc" would end at 120, so the loop is left before it.
  cMultiLineText::create(cMultiLineText::Props{
      .text = "aa bb cc", .maxWidth = 60, .maxHeight = 80, .fontsize = kSize40});
  // "bb " is logged twice, once inside the loop and once more after the break as the last line
  // shown.
  EXPECT_EQ(linesOf({"-- wrapping", " --text", " --breaking"}),
            (std::vector<std::string>{"-- wrapping", " --text: aa ", " --text: bb ",
                                      " --breaking out of loop height would exceed max",
                                      " --text: bb "}));
}

TEST_F(MultiLineTextTest, EachAlignmentPutsItsAnchorOfEveryLineAtTheLeftEdge) {
  // The anchors sit at x 0 and not at the middle or right end of maxWidth, so centred and
  // right-aligned lines reach to the left of the widget's own origin.
  struct Case {
    std::optional<int> align;
    double left0, left1;  // where the two lines begin
    // For a centred line this is 23.4 less half a line, 11.7.
    double top1;          // where the second line's box begins
  };
  // These are 88 and 55, so centred lines begin at -44 and -27.5, and right-aligned ones at -88
  // and -55.
  const double w0 = 8 * kChar, w1 = 5 * kChar;  // "one two " and "three"
  const Case cases[] = {
      {std::nullopt, 0, 0, kLine},
      {cMultiLineText::alignMode::left, 0, 0, kLine},
      {cMultiLineText::alignMode::middle, -w0 / 2, -w1 / 2, kLine / 2},
      {cMultiLineText::alignMode::right, -w0, -w1, kLine},
      {7, 0, 0, kLine},  // an unknown code counts as left
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.align.value_or(0));
    auto widget = cMultiLineText::create(cMultiLineText::Props{
        .text = "one two three", .maxWidth = 100, .fontsize = kSize, .align = c.align});
    ASSERT_EQ(widget->numChildren(), 2u);
    EXPECT_NEAR(widget->child(0)->contentBounds().xMin, c.left0, 1e-9);
    EXPECT_NEAR(widget->child(1)->contentBounds().xMin, c.left1, 1e-9);
    // A centred line's centre sits where the others' top does.
    EXPECT_NEAR(widget->child(1)->contentBounds().yMin, c.top1, 1e-9);
  }
}

TEST_F(MultiLineTextTest, MissingFontOrSizeTakesTheDefaultWithAWarning) {
  copyAssets({"images/fonts/chromefont.png"});
  auto plain = cMultiLineText::create(cMultiLineText::Props{.text = "hi", .maxWidth = 100});
  EXPECT_EQ(plain->font, "native.systemFont");
  EXPECT_EQ(plain->fontsize, 16);
  auto unknown = cMultiLineText::create(
      cMultiLineText::Props{.text = "hi", .maxWidth = 100, .font = "nosuch.ttf", .fontsize = 30});
  EXPECT_EQ(unknown->font, "native.systemFont");
  auto line = std::static_pointer_cast<kiln::Text>(unknown->child(0));
  // Just the font falls back to the default; the size that was given is kept.
  EXPECT_EQ(line->style().size, 30);
  // A file among the resources counts as a usable font.
  auto file = cMultiLineText::create(cMultiLineText::Props{
      .text = "hi", .maxWidth = 100, .font = "images/fonts/chromefont.png", .fontsize = 30});
  EXPECT_EQ(file->font, "images/fonts/chromefont.png");

  // No font name gives two warnings, an unknown name gives one here and an error below, and the
  // font found as a file gives none.
  EXPECT_EQ(messages("WARN"), (std::vector<std::string>{
                                  "isValidFont: no font name supplied:",
                                  "cMultiLineText: setting default font:native.systemFont",
                                  "cMultiLineText: setting default fontsize: 16",
                                  "cMultiLineText: setting default font:native.systemFont",
                              }));
  EXPECT_EQ(messages("ERROR"), (std::vector<std::string>{"font doesnt exist:nosuch.ttf"}));
}

TEST_F(MultiLineTextTest, MissingTextOrWidthStops) {
  EXPECT_EQ(thrown([] { cMultiLineText::create(std::nullopt); }),
            "multiline text must have some properties");
  // A text left out stops, whereas an empty text is accepted and gives one empty line, as in the
  // wrapping cases.
  EXPECT_EQ(thrown([] { cMultiLineText::create(cMultiLineText::Props{.maxWidth = 10}); }),
            "multiline text: text mandatory");
  EXPECT_EQ(thrown([] { cMultiLineText::create(cMultiLineText::Props{.text = "x"}); }),
            "multiline text: maxWidth mandatory");
}

TEST_F(MultiLineTextTest, SetTextAgainReplacesEveryLineAndKeepsTheColour) {
  auto widget = cMultiLineText::create(cMultiLineText::Props{
      .text = "aa bb cc dd", .maxWidth = 60, .fontsize = kSize40, .colour = cRGB{255, 0, 0}});
  // Holding the old line keeps it alive after the widget has dropped it, so that isRemoved can
  // still be asked.
  auto old = widget->child(0);
  ASSERT_EQ(widget->numChildren(), 4u);
  widget->setText("ee ff");
  EXPECT_TRUE(old->isRemoved());
  EXPECT_EQ(texts(*widget), (std::vector<std::string>{"ee ", "ff"}));
  EXPECT_EQ(tops(*widget), (std::vector<double>{0, 40}));
  EXPECT_EQ(widget->text, "ee ff");
  for (const auto& line : widget->children()) {
    const kiln::Colour& c = std::static_pointer_cast<kiln::Text>(line)->colour();
    // The colour was given as 255, 0, 0 and is held as fractions of 1. The new lines have it
    // although setText was passed nothing but the text.
    EXPECT_EQ(std::vector<double>({c.r, c.g, c.b}), std::vector<double>({1, 0, 0}));
  }
  // The message appears once, for the text given to create; the later setText adds no second one.
  EXPECT_EQ(linesOf({"cMultiLineText: setting text "}),
            (std::vector<std::string>{"cMultiLineText: setting text aa bb cc dd"}));
}

}  // namespace
}  // namespace vexmap
