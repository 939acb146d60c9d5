// Text in the system font: measured with the face it is drawn in.
#include <gtest/gtest.h>

#include <string>

#include "kiln/backend/sdl/fonts.h"

namespace kiln {
namespace {

TEST(SdlText, MeasuresWithTheSystemFontRegularAndBold) {
  Fonts fonts;
  TextStyle regular{"", 20, false};
  TextStyle bold{"native.systemFontBold", 20, false};
  ASSERT_TRUE(fonts.face(regular)) << "install fonts-dejavu-core";
  TextMetrics r = fonts.measure(regular, "Honestly, left!");
  TextMetrics b = fonts.measure(bold, "Honestly, left!");
  // Loose bounds, as the exact widths depend on the installed font.
  EXPECT_GT(r.width, 100);
  EXPECT_GT(b.width, r.width);
  EXPECT_GT(r.height, 20);
  EXPECT_LT(r.height, 30);
  TextMetrics twice = fonts.measure({"", 40, false}, "Honestly, left!");
  // Twice the size should give about twice the width, not exactly, because glyph widths are
  // rounded to pixels at each size. A width of 140 at 20 allows 266 to 294 at 40.
  EXPECT_NEAR(twice.width, 2 * r.width, 0.1 * r.width);
}

TEST(SdlText, EmptyTextHasNoWidthAndNoPicture) {
  Fonts fonts;
  TextMetrics m = fonts.measure({}, "");
  EXPECT_EQ(m.width, 0);
  EXPECT_GT(m.height, 0);
  // There is no surface to free here, so callers of render() have to be ready for null.
  EXPECT_EQ(fonts.render({}, ""), nullptr);
}

TEST(SdlText, DrawnPictureHasTheMeasuredSize) {
  Fonts fonts;
  TextStyle style{"", 24, true};
  TextMetrics m = fonts.measure(style, "Turn left");
  SDL_Surface* s = fonts.render(style, "Turn left");
  ASSERT_TRUE(s);
  // The surface's size is whole pixels, so the measured doubles are cast before they are compared.
  EXPECT_EQ(s->w, static_cast<int>(m.width));
  EXPECT_EQ(s->h, static_cast<int>(m.height));
  SDL_FreeSurface(s);
}

TEST(SdlText, ALineBreakOrATabInALineStandsAsASpace) {
  Fonts fonts;
  TextStyle style{"", 24, false};
  double spaced = fonts.measure(style, "nagging please").width;
  for (const char* text : {"nagging\nplease", "nagging\rplease", "nagging\tplease"}) {
    // Compared exactly: the character must be replaced before measuring, not merely come out about
    // as wide as a space.
    EXPECT_EQ(fonts.measure(style, text).width, spaced) << text;
    SDL_Surface* s = fonts.render(style, text);
    ASSERT_TRUE(s);
    // Drawing is checked apart from measuring, since a replacement made in only one of them would
    // give a picture of another size than its layout.
    EXPECT_EQ(s->w, static_cast<int>(spaced)) << text;
    SDL_FreeSurface(s);
  }
}

// How many pixels of a drawn text are not clear.
int inkedPixels(SDL_Surface* s) {
  int n = 0;
  for (int y = 0; y < s->h; ++y) {
    const auto* row =
        reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    // The top byte is the alpha, and a pixel counts from alpha 1 up, so the soft edges of glyphs
    // count too.
    for (int x = 0; x < s->w; ++x) n += (row[x] >> 24) != 0;
  }
  return n;
}

// Emoji typed on a phone come from the symbol face, never as the main face's empty box.
TEST(SdlText, CharactersTheMainFaceLacksAreDrawnFromTheSymbolFace) {
  Fonts fonts;
  TextStyle style{"", 24, false};
  TTF_Font* main = fonts.face(style);
  ASSERT_TRUE(main);
  TTF_Font* symbols = fonts.symbolFace(style);
  ASSERT_TRUE(symbols) << "install fonts-symbola";
  // Each character is given twice, as UTF-8 for drawing and as a code point for the glyph lookup;
  // the two must stay in step.
  const struct {
    const char* emoji;
    Uint32 cp;
  } cases[] = {{"\U0001F697", 0x1F697}, {"\U0001F6A6", 0x1F6A6}};  // a car, traffic lights
  for (const auto& [emoji, cp] : cases) {
    SCOPED_TRACE(emoji);
    EXPECT_FALSE(TTF_GlyphIsProvided32(main, cp));
    EXPECT_TRUE(TTF_GlyphIsProvided32(symbols, cp));

    // What the main face alone would draw, to compare with the picture from render().
    SDL_Surface* box = TTF_RenderUTF8_Blended(main, emoji, {255, 255, 255, 255});
    SDL_Surface* drawn = fonts.render(style, emoji);
    ASSERT_TRUE(box);
    ASSERT_TRUE(drawn);
    int symbolW = 0, symbolH = 0;
    ASSERT_EQ(TTF_SizeUTF8(symbols, emoji, &symbolW, &symbolH), 0);
    EXPECT_EQ(drawn->w, symbolW);
    // The amount of ink tells the glyph from the box even if both happen to be equally wide.
    EXPECT_NE(inkedPixels(drawn), inkedPixels(box));
    SDL_FreeSurface(box);
    SDL_FreeSurface(drawn);

    // Mixed with plain text: one picture as wide as measured, on the main face's line height.
    std::string mixed = std::string("Mind the ") + emoji + "!";
    TextMetrics m = fonts.measure(style, mixed);
    SDL_Surface* line = fonts.render(style, mixed);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->w, static_cast<int>(m.width));
    // The line keeps the main face's height whatever the symbol face's own is, so an emoji doesn't
    // change the height of a line.
    EXPECT_EQ(line->h, TTF_FontHeight(main));
    // The text is measured in runs, one for each change of face, and their widths add up. With 110
    // for the words, 30 for the emoji and 10 for the mark, the whole is 150.
    EXPECT_EQ(m.width,
              fonts.measure(style, "Mind the ").width + symbolW + fonts.measure(style, "!").width);
    EXPECT_GT(inkedPixels(line), 0);
    SDL_FreeSurface(line);
  }
}

}  // namespace
}  // namespace kiln
