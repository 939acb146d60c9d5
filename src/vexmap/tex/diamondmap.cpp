/*
 * Builds the lettering's character table by turning a constant array of rows into one small table
 * per letter. cBitmapFont::checkValidMapping tests the result's member names and kinds, so those
 * must stay as spelt here.
 */
#include "vexmap/tex/diamondmap.h"

namespace vexmap::tex::diamondmap {
namespace {

struct Entry {
  const char* key;
  const char* ref;
  // Offsets add up along the line: at the class spacing of 5, E (-7, -13) moves the pen on by its
  // frame width less 15, since -7 - 13 + 5 = -15.
  double dx_pre, dx_post, dy;
};

}  // namespace

kiln::Table getCharMapping() {
  // clang-format off
  static const Entry entries[] = {
      {"A", "a.png", -6, 0, 0},
      {"B", "b.png", -12, 0, -6},
      {"C", "c.png", 0, -15, -3},
      {"D", "d.png", 0, -7, 0},
      {"E", "e.png", -7, -13, -2},
      {"F", "f.png", -12, 0, 0},
      {"G", "g.png", -15, 0, -1},
      {"H", "h.png", 0, -4, -1},
      {"I", "i.png", -1, -9, 0},
      {"J", "j.png", -6, 0, 0},
      {"K", "k.png", -16, 0, 0},
      {"L", "l.png", -13, 0, -13},
      {"M", "m.png", -14, 0, -10},
      {"N", "n.png", -7, -13, -7},
      {"O", "o.png", 0, -11, -4},
      {"P", "p.png", -8, 0, -8},
      {"Q", "q.png", 0, -15, -3},
      {"R", "r.png", 0, -12, -6},
      {"S", "s.png", -3, 0, 0},
      {"T", "t.png", -1, 0, 0},
      {"U", "u.png", -8, -14, -13},
      {"V", "v.png", 0, -8, 0},
      {"W", "w.png", 0, 0, -12},
      {"X", "x.png", 0, -4, 0},
      {"Y", "y.png", 0, 0, -8},
      {"Z", "z.png", -16, 0, -8},
  };
  // clang-format on
  kiln::Table mapping;
  for (const Entry& e : entries)
    mapping.set(
        e.key,
        kiln::Table{{"ref", e.ref}, {"dx_pre", e.dx_pre}, {"dx_post", e.dx_post}, {"dy", e.dy}});
  return mapping;
}

}  // namespace vexmap::tex::diamondmap
