// What two frames' draw lists tell apart: the damage a frame repaints, and how it is covered.
#include "kiln/backend/sdl/draw_list.h"

#include <gtest/gtest.h>

#include "kiln/display/shapes.h"

namespace kiln {
namespace {

// Objects stand for themselves by address only.
Rect a(1, 1), b(1, 1), c(1, 1);

// Two pictures of the same size; the list compares textures by address and never reads them.
int pictureA, pictureB;
SDL_Texture* const kPictureA = reinterpret_cast<SDL_Texture*>(&pictureA);
SDL_Texture* const kPictureB = reinterpret_cast<SDL_Texture*>(&pictureB);

struct Square {
  const DisplayObject* object;
  float x, y, size;
  Uint8 alpha = 255;
  SDL_Texture* picture = nullptr;  // a plain square without one
  int frame = 0;                   // which 10-pixel frame of the picture's strip it shows
  Uint8 red = 255;
};

DrawList listOf(const std::vector<Square>& squares) {
  DrawList list;
  for (const Square& s : squares) {
    const Bounds box = Bounds::box(s.x, s.y, s.size, s.size);
    const SDL_Color colour{s.red, 255, 255, s.alpha};
    list.begin(s.object, s.picture, {10, 10});
    if (s.picture)
      addTexturedQuad(list.mesh(), Matrix{}, box, {{10 * s.frame, 0, 10, 10}, {40, 10}}, colour);
    else
      addQuad(list.mesh(), Matrix{}, box, colour);
    list.end();
  }
  return list;
}

bool same(const SDL_Rect& r, int x, int y, int w, int h) {
  return r.x == x && r.y == y && r.w == w && r.h == h;
}

TEST(DrawList, DamageIsWhereWhatChangedWasAndIs) {
  struct Case {
    const char* what;
    std::vector<Square> before, after;
    std::size_t rects;  // damaged rectangles, each the square grown by a pixel
  };
  const Case cases[] = {
      {"nothing changed",
       {{&a, 0, 0, 10}, {&b, 50, 50, 10}},
       {{&a, 0, 0, 10}, {&b, 50, 50, 10}},
       0},
      {"moved: old and new place", {{&a, 0, 0, 10}}, {{&a, 30, 0, 10}}, 2},
      {"faded", {{&a, 0, 0, 10}}, {{&a, 0, 0, 10, 128}}, 2},
      {"appeared", {{&a, 0, 0, 10}}, {{&a, 0, 0, 10}, {&b, 50, 50, 10}}, 1},
      {"went", {{&a, 0, 0, 10}, {&b, 50, 50, 10}}, {{&a, 0, 0, 10}}, 1},
      {"its picture swapped for another of the same size",
       {{&a, 0, 0, 10, 255, kPictureA}},
       {{&a, 0, 0, 10, 255, kPictureB}},
       2},
      {"another frame of its sheet",
       {{&a, 0, 0, 10, 255, kPictureA, 0}},
       {{&a, 0, 0, 10, 255, kPictureA, 1}},
       2},
      {"the same frame of the same picture",
       {{&a, 0, 0, 10, 255, kPictureA, 2}},
       {{&a, 0, 0, 10, 255, kPictureA, 2}},
       0},
      {"recoloured", {{&a, 0, 0, 10}}, {{&a, 0, 0, 10, 255, nullptr, 0, 128}}, 2},
      {"changed places in the order",
       {{&a, 0, 0, 10}, {&b, 5, 5, 10}, {&c, 80, 80, 5}},
       {{&b, 5, 5, 10}, {&a, 0, 0, 10}, {&c, 80, 80, 5}},
       2},
  };
  for (const Case& k : cases) {
    auto damage = damageBetween(listOf(k.before), listOf(k.after));
    EXPECT_EQ(damage.size(), k.rects) << k.what;
  }
  auto moved = damageBetween(listOf({{&a, 0, 0, 10}}), listOf({{&a, 30, 0, 10}}));
  ASSERT_EQ(moved.size(), 2u);
  EXPECT_TRUE(same(moved[0], -1, -1, 12, 12));
  EXPECT_TRUE(same(moved[1], 29, -1, 12, 12));
}

TEST(DrawList, DamageIsJoinedWhereItOverlapsAndClippedToTheOutput) {
  auto rects = coverDamage({{-5, -5, 10, 10}, {3, 3, 10, 10}, {50, 50, 5, 5}}, 100, 100);
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_TRUE(same(rects[0], 0, 0, 13, 13));
  EXPECT_TRUE(same(rects[1], 50, 50, 5, 5));
  EXPECT_TRUE(coverDamage({{200, 200, 5, 5}}, 100, 100).empty()) << "off the output";
  // Apart, up to the limit they stay apart; past it the nearest two are joined: here the
  // last, a little nearer its neighbour than the rest are to theirs.
  std::vector<SDL_Rect> apart;
  for (std::size_t i = 0; i <= kMostRects; ++i)
    apart.push_back({static_cast<int>(i) * 20 - (i == kMostRects ? 5 : 0), 0, 5, 5});
  EXPECT_EQ(coverDamage({apart.begin(), apart.end() - 1}, 200, 100).size(), kMostRects);
  auto fewer = coverDamage(apart, 200, 100);
  ASSERT_EQ(fewer.size(), kMostRects);
  EXPECT_TRUE(same(fewer[0], 0, 0, 5, 5)) << "the first stays as it was";
  const int last = static_cast<int>(kMostRects - 1) * 20;
  EXPECT_TRUE(same(fewer.back(), last, 0, 20, 5)) << "the last two joined";
}

TEST(DrawList, RepaintsTakeInWholeStretchedPictures) {
  // A 10-pixel picture shown 40 wide, partly off the output's left edge, and one shown at its
  // own size: only the first makes a rectangle that reaches into it grow.
  SDL_Texture* texture = reinterpret_cast<SDL_Texture*>(&c);  // compared, never used
  DrawList list;
  list.begin(&a, texture, {10, 10});
  addTexturedQuad(list.mesh(), Matrix{}, Bounds::box(-10, 0, 40, 40), {{0, 0, 10, 10}, {10, 10}},
                  {255, 255, 255, 255});
  list.begin(&b, texture, {10, 10});
  addTexturedQuad(list.mesh(), Matrix{}, Bounds::box(60, 0, 10, 10), {{0, 0, 10, 10}, {10, 10}},
                  {255, 255, 255, 255});
  list.end();
  ASSERT_EQ(list.items().size(), 2u);
  EXPECT_TRUE(list.items()[0].stretched);
  EXPECT_FALSE(list.items()[1].stretched);
  auto grown = growOverStretched({{5, 5, 2, 2}, {62, 2, 2, 2}}, list.items(), 100, 100);
  ASSERT_EQ(grown.size(), 2u);
  EXPECT_TRUE(same(grown[0], 0, 0, 31, 41)) << "the stretched picture's part inside the output";
  EXPECT_TRUE(same(grown[1], 62, 2, 2, 2));
}

TEST(DrawList, RepaintingPiecemealIsChosenWhileItTurnsNoPictureMoreOftenThanAWholeFrame) {
  // A 400x400 output (160,000 pixels); a turned copy whose bounds are 200x200 (turning it
  // costs 80,000), on the output or off it.
  DrawItem turned;
  turned.way = DrawWay::CopyTurned;
  turned.bounds = {100, 100, 200, 200};
  DrawItem away = turned;
  away.bounds = {500, 500, 200, 200};
  DrawItem upright;
  upright.way = DrawWay::Copy;
  upright.bounds = {0, 0, 400, 400};
  // Three thin rectangles across the turned copy: 12,000 pixels and 3 x kRectCost.
  const std::vector<SDL_Rect> across = {{0, 110, 400, 10}, {0, 200, 400, 10}, {0, 280, 400, 10}};
  struct Case {
    const char* what;
    std::vector<SDL_Rect> rects;
    std::vector<DrawItem> items;
    bool piecemeal;
  };
  const Case cases[] = {
      {"three quarters of the output", {{0, 0, 400, 300}}, {upright}, true},
      {"all of the output", {{0, 0, 400, 400}}, {upright}, false},
      {"a turned copy in one rectangle, turned once either way",
       {{0, 0, 400, 300}},
       {turned},
       true},
      {"thin rectangles, nothing turned", across, {upright}, true},
      {"thin rectangles, each turning the copy again", across, {turned}, false},
      {"thin rectangles, the turned copy off the output", across, {away}, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(repaintsCheaperThanWhole(c.rects, c.items, 400, 400), c.piecemeal) << c.what;
  // The limit: piecemeal costing what the whole frame does is not cheaper; a row less is.
  const int rows = static_cast<int>((160000 - kRectCost) / 400);
  ASSERT_EQ(rows * 400 + kRectCost, 160000);
  EXPECT_FALSE(repaintsCheaperThanWhole({{0, 0, 400, rows}}, {}, 400, 400)) << "at the limit";
  EXPECT_TRUE(repaintsCheaperThanWhole({{0, 0, 400, rows - 1}}, {}, 400, 400)) << "a row under";
}

// Eight rows of a list, 10 pixels high and 15 apart, at `dy` from their first place; the
// fourth recoloured with `red`.
Rect rowObjects[8] = {{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}};
std::vector<Square> rows(float dy, Uint8 red = 255) {
  std::vector<Square> out;
  for (int i = 0; i < 8; ++i)
    out.push_back({&rowObjects[i], 10, 20 + 15.0f * i + dy, 10, 255, kPictureA, i % 4,
                   static_cast<Uint8>(i == 3 ? red : 255)});
  return out;
}

TEST(DrawList, AListMovedAlikeByWholePixelsIsShiftedAndRepaintedWhereThatLeavesItWrong) {
  struct Case {
    const char* what;
    std::vector<Square> under;  // what stays behind the list
    float dy;
    Uint8 red;
    bool shifted;
    long most;  // pixels repainted at most
  };
  const long strip = 12 * 4;  // where the last row was and no row is now
  const long row = 12 * 12;
  const Case cases[] = {
      {"over nothing", {}, -4, 255, true, strip},
      {"down", {}, 4, 255, true, strip},
      {"over a plain fill", {{&c, 0, 0, 200}}, -4, 255, true, strip},
      {"across a plain fill's edge", {{&c, 0, 0, 100}}, -4, 255, true, strip + 2 * 12 * 6},
      {"one row recoloured as it moves", {}, -4, 128, true, strip + 4 * row},
      {"over a picture that stays", {{&c, 0, 0, 200, 255, kPictureB}}, -4, 255, false, 0},
      {"by a fraction of a pixel", {}, -2.5f, 255, false, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    auto before = k.under, after = k.under;
    for (const Square& s : rows(0)) before.push_back(s);
    for (const Square& s : rows(k.dy, k.red)) after.push_back(s);
    FrameShift shift = shiftedDamage(listOf(before), listOf(after), {0, 0, 100, 200});
    EXPECT_EQ(shift.any(), k.shifted);
    if (!shift.any()) continue;
    EXPECT_EQ(shift.by.x, 0);
    EXPECT_EQ(shift.by.y, static_cast<int>(k.dy));
    // The rows' pixels, from the first row's top to the last one's bottom, a pixel around.
    EXPECT_TRUE(same(shift.area, 9, 19, 12, 15 * 7 + 12));
    long repainted = 0;
    for (const SDL_Rect& r : shift.repaint) repainted += static_cast<long>(r.w) * r.h;
    EXPECT_LE(repainted, k.most);
    EXPECT_GT(repainted, 0) << "the strip the rows left";
  }
}

}  // namespace
}  // namespace kiln
