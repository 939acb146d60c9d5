// Text in the system font: measured with the face it is drawn in.
#include <gtest/gtest.h>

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
  EXPECT_GT(r.width, 100);
  EXPECT_GT(b.width, r.width);
  EXPECT_GT(r.height, 20);
  EXPECT_LT(r.height, 30);
  TextMetrics twice = fonts.measure({"", 40, false}, "Honestly, left!");
  EXPECT_NEAR(twice.width, 2 * r.width, 0.1 * r.width);
}

TEST(SdlText, EmptyTextHasNoWidthAndNoPicture) {
  Fonts fonts;
  TextMetrics m = fonts.measure({}, "");
  EXPECT_EQ(m.width, 0);
  EXPECT_GT(m.height, 0);
  EXPECT_EQ(fonts.render({}, ""), nullptr);
}

TEST(SdlText, DrawnPictureHasTheMeasuredSize) {
  Fonts fonts;
  TextStyle style{"", 24, true};
  TextMetrics m = fonts.measure(style, "Turn left");
  SDL_Surface* s = fonts.render(style, "Turn left");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->w, static_cast<int>(m.width));
  EXPECT_EQ(s->h, static_cast<int>(m.height));
  SDL_FreeSurface(s);
}

TEST(SdlText, ALineBreakOrATabInALineStandsAsASpace) {
  Fonts fonts;
  TextStyle style{"", 24, false};
  double spaced = fonts.measure(style, "nagging please").width;
  for (const char* text : {"nagging\nplease", "nagging\rplease", "nagging\tplease"}) {
    EXPECT_EQ(fonts.measure(style, text).width, spaced) << text;
    SDL_Surface* s = fonts.render(style, text);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->w, static_cast<int>(spaced)) << text;
    SDL_FreeSurface(s);
  }
}

}  // namespace
}  // namespace kiln
