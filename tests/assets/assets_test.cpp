// Opens every picture and sound that the app and its data files name, and checks that each one
// decodes and fits the frames, grids and layouts the code cuts it into.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kiln/sheet/frame_list.h"
#include "vexmap/tex/chromefont.h"
#include "vexmap/tex/dashtex.h"
#include "vexmap/tex/diamondfont.h"
#include "vexmap/tex/dodge.h"

namespace {

// Decodes pictures with SDL_image and sounds with libmpg123, then checks size, pixels, length and
// loudness against what the cases ask for. Paths are relative to kAssets, except that the sign
// sources sit in a folder beside it. Picture tests go through loadRgba and read pixels with
// pixelAt, which does no bounds check, so a rectangle has to be known to lie inside its image
// first. Sound tests go through decodeMp3, directly or by way of expectPlayable. The cases are
// partly listed here and partly read from JSON data files, and each decoding library is set up
// before the tests of a suite run.
const std::filesystem::path kAssets = VEXMAP_ASSETS_DIR;

// SDL allocates the surfaces, so they must go back through SDL_FreeSurface and not through delete.
// unique_ptr skips the deleter when it holds null.
struct SurfaceFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

// Decodes an image into 32-bit RGBA so that alpha can be read the same way for every file.
Surface loadRgba(const std::string& rel) {
  // The decoded surface is freed on return, since the conversion makes a second one. Either step
  // can fail and give null, with the reason left for the caller to print through IMG_GetError.
  Surface raw(IMG_Load((kAssets / rel).string().c_str()));
  if (!raw) return nullptr;
  return Surface(SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_RGBA32, 0));
}

// Needs four bytes per pixel, as loadRgba delivers, and x and y inside the surface. Rows are
// stepped by pitch, as a row may be padded beyond w * 4 bytes, and memcpy avoids an unaligned or
// wrongly typed read.
Uint32 pixelAt(const SDL_Surface* s, int x, int y) {
  auto* row = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
  Uint32 value;
  std::memcpy(&value, row + x * 4, sizeof value);
  return value;
}

// Goes through the surface's own format, so the result does not depend on the byte order of the
// machine.
Uint8 alphaAt(const SDL_Surface* s, int x, int y) {
  Uint8 r, g, b, a;
  SDL_GetRGBA(pixelAt(s, x, y), s->format, &r, &g, &b, &a);
  return a;
}

// A frame that shows nothing means its rectangle points at an empty part of the sheet.
bool hasVisiblePixels(const SDL_Surface* s, const kiln::IntRect& r) {
  // Stops at the first pixel with alpha of 1 or more, so a barely visible pixel is enough. The
  // rectangle must already be inside the surface.
  for (int y = r.y; y < r.y + r.h; ++y)
    for (int x = r.x; x < r.x + r.w; ++x)
      if (alphaAt(s, x, y) > 0) return true;
  return false;
}

// Takes the size from `a` alone, so `b` must be at least as large. Raw values are compared: two
// fully transparent pixels with different hidden colours count as different.
bool samepixels(const SDL_Surface* s, const kiln::IntRect& a, const kiln::IntRect& b) {
  for (int y = 0; y < a.h; ++y)
    for (int x = 0; x < a.w; ++x)
      if (pixelAt(s, a.x + x, a.y + y) != pixelAt(s, b.x + x, b.y + y)) return false;
  return true;
}

// A rectangle may touch the right and bottom edges: in a width of 480, x = 380 with w = 100 passes
// and x = 381 does not. A zero width or height is refused, so an empty frame fails here.
bool inside(const kiln::IntRect& r, int w, int h) {
  return r.x >= 0 && r.y >= 0 && r.w > 0 && r.h > 0 && r.x + r.w <= w && r.y + r.h <= h;
}

// The derived suites inherit this set-up, and GoogleTest runs it once for each suite before its
// first test.
class ImageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG); }
};

// ---------------------------------------------------------------- sheets cut by a frame list

struct FrameSheetCase {
  // Becomes part of the test's name, so it must be unique in the list and hold only letters,
  // digits or underscores.
  const char* label;
  const char* image;
  // A function rather than a list, so the frames are built when the test runs and not while the
  // cases are being set up.
  kiln::FrameList (*frames)();
  int minWidth;  // the sheet size the frame rectangles were laid out for
  int minHeight;
  bool alphabet;  // a lettering: frames "a.png" to "z.png" in order
};

class FrameSheetTest : public ImageTest, public ::testing::WithParamInterface<FrameSheetCase> {};

TEST_P(FrameSheetTest, EveryFrameLiesInsideItsImageAndShowsSomething) {
  const auto& c = GetParam();
  Surface image = loadRgba(c.image);
  // Has to stop the test, because the lines below dereference the image.
  ASSERT_TRUE(image) << c.image << ": " << IMG_GetError();
  // Lower bounds only: a larger sheet still holds every rectangle. The letterings pass 1 x 1 and
  // so rely on the check of each frame.
  EXPECT_GE(image->w, c.minWidth);
  EXPECT_GE(image->h, c.minHeight);

  const auto list = c.frames();
  // An empty list would skip the loop and pass without checking anything.
  ASSERT_FALSE(list.frames.empty());
  if (c.alphabet) {
    ASSERT_EQ(list.frames.size(), 26u);
  }
  for (size_t i = 0; i < list.frames.size(); ++i) {
    const auto& f = list.frames[i];
    SCOPED_TRACE(f.name);
    if (c.alphabet) {
      // The position decides the letter: i = 2 must be "c.png". A missing or swapped letter shows
      // up here even when the count is still 26.
      EXPECT_EQ(f.name, std::string(1, char('a' + i)) + ".png");
    }
    // Stops the test on failure, since hasVisiblePixels would otherwise read outside the pixel
    // buffer.
    ASSERT_TRUE(inside(f.textureRect, image->w, image->h));
    EXPECT_TRUE(hasVisiblePixels(image.get(), f.textureRect));
    // The size comparisons below hold for upright frames; a frame stored turned would have its
    // width and height exchanged in the sheet.
    EXPECT_FALSE(f.textureRotated);
    // The visible part must fit in the untrimmed picture it was cut from.
    EXPECT_EQ(f.spriteColorRect.w, f.textureRect.w);
    EXPECT_EQ(f.spriteColorRect.h, f.textureRect.h);
    // spriteColorRect is measured within the untrimmed picture, not the sheet, so it is held
    // against spriteSourceSize.
    EXPECT_TRUE(inside(f.spriteColorRect, f.spriteSourceSize.w, f.spriteSourceSize.h));
    // With nothing trimmed away, the visible part is the whole picture: it starts at 0,0 and the
    // source size equals the size in the sheet.
    if (!f.spriteTrimmed) {
      EXPECT_EQ(f.spriteColorRect.x, 0);
      EXPECT_EQ(f.spriteColorRect.y, 0);
      EXPECT_EQ(f.spriteSourceSize.w, f.textureRect.w);
      EXPECT_EQ(f.spriteSourceSize.h, f.textureRect.h);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, FrameSheetTest,
    ::testing::Values(FrameSheetCase{"dashboard", "images/vexmap/dashtex.png",
                                     vexmap::tex::dashtex::getSpriteSheetData, 607, 457, false},
                      FrameSheetCase{"car", "images/vexmap/dodge.png",
                                     vexmap::tex::dodge::getSpriteSheetData, 600, 379, false},
                      FrameSheetCase{"diamond", "images/fonts/diamondfont.png",
                                     vexmap::tex::diamondfont::getSpriteSheetData, 1, 1, true},
                      FrameSheetCase{"chrome", "images/fonts/chromefont.png",
                                     vexmap::tex::chromefont::getSpriteSheetData, 1, 1, true}),
    [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------- sheets cut into a grid

struct GridCase {
  const char* label;
  const char* image;
  int cell;   // square frames of this size
  int count;  // frames 1..count, row by row from the top left
};

class GridSheetTest : public ImageTest, public ::testing::WithParamInterface<GridCase> {};

TEST_P(GridSheetTest, HoldsEveryNumberedCellWithAPicture) {
  const auto& c = GetParam();
  Surface image = loadRgba(c.image);
  ASSERT_TRUE(image) << c.image << ": " << IMG_GetError();
  // Whole cells only: a sheet 450 wide with cells of 100 has 4 columns, and the 50 pixels left
  // over are ignored.
  const int columns = image->w / c.cell;
  ASSERT_GT(columns, 0);
  // Stops the test when cells are lacking, which also keeps each cell in the loop inside the
  // image. With 4 columns, 28 cells need 7 full rows.
  ASSERT_GE(columns * (image->h / c.cell), c.count);
  for (int n = 0; n < c.count; ++n) {
    SCOPED_TRACE("frame " + std::to_string(n + 1));
    // Counts from 0 while the trace counts from 1. With 4 columns and cells of 100, n = 5 (frame
    // 6) is column 1 of row 1, so its corner is 100,100.
    const kiln::IntRect cell{n % columns * c.cell, n / columns * c.cell, c.cell, c.cell};
    EXPECT_TRUE(hasVisiblePixels(image.get(), cell));
  }
}

INSTANTIATE_TEST_SUITE_P(Grids, GridSheetTest,
                         ::testing::Values(GridCase{"soundboard", "images/funnysigns.png", 100, 28},
                                           GridCase{"tumbling", "images/signs.png", 85, 44}),
                         [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------- two-picture controls

struct ControlCase {
  const char* image;
  // True when the pressed picture is to the right of the resting one, false when it is below.
  bool sideBySide;
};

class ControlTest : public ImageTest, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(ControlTest, HoldsTwoEqualPicturesThatDiffer) {
  const auto& c = GetParam();
  Surface image = loadRgba(c.image);
  ASSERT_TRUE(image) << c.image << ": " << IMG_GetError();
  const int along = c.sideBySide ? image->w : image->h;
  // An odd length would leave one line of pixels that belongs to neither half.
  ASSERT_EQ(along % 2, 0) << "the two pictures must be equal";
  const kiln::IntRect rest = c.sideBySide ? kiln::IntRect{0, 0, image->w / 2, image->h}
                                          : kiln::IntRect{0, 0, image->w, image->h / 2};
  // Same size as the resting picture, moved by half the length. The conditional below picks the
  // field itself to assign to: a picture 200 high, stacked, gives pressed.y = 100 and leaves x at
  // 0.
  kiln::IntRect pressed = rest;
  (c.sideBySide ? pressed.x : pressed.y) = along / 2;
  EXPECT_TRUE(hasVisiblePixels(image.get(), rest));
  EXPECT_TRUE(hasVisiblePixels(image.get(), pressed));
  // One differing pixel is enough to pass.
  EXPECT_FALSE(samepixels(image.get(), rest, pressed)) << "the pressed picture looks the same";
}

INSTANTIATE_TEST_SUITE_P(Controls, ControlTest,
                         ::testing::Values(ControlCase{"images/vexmap/button.png", false},
                                           ControlCase{"images/vexmap/bonnet.png", false},
                                           ControlCase{"images/options/sounds.png", false},
                                           ControlCase{"images/options/facebook.png", false},
                                           ControlCase{"images/options/info.png", false},
                                           ControlCase{"images/options/back.png", false},
                                           ControlCase{"images/buttons/back2.png", false},
                                           ControlCase{"images/buttons/fblike.png", false},
                                           ControlCase{"images/buttons/done.png", false},
                                           ControlCase{"images/buttons/carhorn.png", true}));

// ---------------------------------------------------------------- copies at 2x and 3x

// A picture's copy for a screen of N pixels per content unit: "name@Nx.png".
std::string copyName(const std::string& rel, int scale) {
  const std::size_t dot = rel.find_last_of('.');
  return rel.substr(0, dot) + "@" + std::to_string(scale) + "x" + rel.substr(dot);
}

// The mean difference per channel (0-255, colours weighed by their alpha) between a part of a
// 1x picture and the same part of its copy at `scale`, shrunk by averaging.
double shrunkDifference(const SDL_Surface* one, const SDL_Surface* copy, int scale,
                        const kiln::IntRect& r) {
  // Adds to `out` instead of setting it, so one call reads a single pixel and repeated calls sum a
  // block; the caller must start from zeros. A colour of 200 with alpha 51 adds 200 * 51 / 255 =
  // 40, and the colour hidden under a fully transparent pixel adds nothing.
  auto premultiplied = [](const SDL_Surface* s, int x, int y, double out[4]) {
    Uint8 c[4];
    SDL_GetRGBA(pixelAt(s, x, y), s->format, &c[0], &c[1], &c[2], &c[3]);
    for (int i = 0; i < 3; ++i) out[i] += c[i] * c[3] / 255.0;
    out[3] += c[3];
  };
  double total = 0;
  for (int y = r.y; y < r.y + r.h; ++y)
    for (int x = r.x; x < r.x + r.w; ++x) {
      // Zeroed afresh for each pixel, because premultiplied only adds.
      double a[4] = {}, b[4] = {};
      premultiplied(one, x, y, a);
      // Sums the block that covers this one pixel: at scale 3, x = 10 takes columns 30 to 32 of
      // the copy, and likewise for the rows.
      for (int dy = 0; dy < scale; ++dy)
        for (int dx = 0; dx < scale; ++dx) premultiplied(copy, x * scale + dx, y * scale + dy, b);
      // Dividing by scale * scale, 9 at 3x, turns the block's sum into its mean before it is
      // compared with the 1x pixel.
      for (int i = 0; i < 4; ++i) total += std::abs(a[i] - b[i] / (scale * scale));
    }
  // Four channels for each pixel of the part, which must not be empty or this divides by zero.
  return total / (4.0 * r.w * r.h);
}

struct CopyCase {
  const char* image;
  kiln::FrameList (*frames)() = nullptr;  // parts compared one by one; null: the whole picture
};

class CopyTest : public ImageTest, public ::testing::WithParamInterface<CopyCase> {};

// A copy is cut with the 1x frame list, its rectangles times the scale: each part must lie there.
TEST_P(CopyTest, EachCopyHasTheScaleTimesThePixelsWithEveryPartInPlace) {
  const auto& c = GetParam();
  Surface one = loadRgba(c.image);
  ASSERT_TRUE(one) << c.image << ": " << IMG_GetError();
  std::vector<kiln::IntRect> parts;
  if (c.frames) {
    // The range is a member of the list returned by value, and binding it keeps that whole list
    // alive for the loop. Fetching the member through a function that returns a reference would
    // not.
    for (const auto& f : c.frames().frames) parts.push_back(f.textureRect);
  } else {
    parts.push_back({0, 0, one->w, one->h});
  }
  for (int scale : {2, 3}) {
    const std::string name = copyName(c.image, scale);
    Surface copy = loadRgba(name);
    ASSERT_TRUE(copy) << name << ": " << IMG_GetError();
    // The exact size does more than check the copy: shrunkDifference reads at x * scale + dx,
    // which stays inside the copy only if both sides are full multiples.
    ASSERT_EQ(copy->w, one->w * scale) << name;
    ASSERT_EQ(copy->h, one->h * scale) << name;
    // Measured part by part, so that one small frame out of place is not averaged away by a large
    // sheet. The limit of 8 out of 255, about 3 percent, leaves room for resampling and
    // compression.
    for (const auto& r : parts)
      EXPECT_LT(shrunkDifference(one.get(), copy.get(), scale, r), 8.0)
          << name << " at " << r.x << "," << r.y << " " << r.w << "x" << r.h;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Copies, CopyTest,
    ::testing::Values(
        CopyCase{"images/vexmap/dashtex.png", vexmap::tex::dashtex::getSpriteSheetData},
        CopyCase{"images/vexmap/dodge.png", vexmap::tex::dodge::getSpriteSheetData},
        CopyCase{"images/fonts/diamondfont.png", vexmap::tex::diamondfont::getSpriteSheetData},
        CopyCase{"images/fonts/chromefont.png", vexmap::tex::chromefont::getSpriteSheetData},
        CopyCase{"images/funnysigns.png"}, CopyCase{"images/signs.png"},
        CopyCase{"images/vexmap/button.png"}, CopyCase{"images/vexmap/bonnet.png"},
        CopyCase{"images/options/sounds.png"}, CopyCase{"images/options/facebook.png"},
        CopyCase{"images/options/info.png"}, CopyCase{"images/options/back.png"},
        CopyCase{"images/buttons/back2.png"}, CopyCase{"images/buttons/fblike.png"},
        CopyCase{"images/buttons/done.png"}, CopyCase{"images/buttons/carhorn.png"},
        CopyCase{"images/titles/splash.jpg"}, CopyCase{"images/loading.jpg"},
        CopyCase{"images/emptysign.png"}, CopyCase{"images/thanks.png"},
        CopyCase{"images/speech.png"}, CopyCase{"images/dot.png"},
        CopyCase{"images/titles/toy.png"}, CopyCase{"images/titles/toy2.png"},
        CopyCase{"images/titles/kiln.png"}, CopyCase{"images/titles/coder.png"},
        CopyCase{"images/titles/charity.png"}, CopyCase{"images/bg/mapp.jpg"},
        CopyCase{"images/bg/mapl.jpg"}, CopyCase{"images/bg/indiap.jpg"},
        CopyCase{"images/bg/indial.jpg"}, CopyCase{"images/bg/duskrowp.jpg"},
        CopyCase{"images/bg/duskrowl.jpg"}, CopyCase{"images/bg/bikerp.jpg"},
        CopyCase{"images/bg/bikerl.jpg"}, CopyCase{"images/bg/1swbp.jpg"},
        CopyCase{"images/bg/1swbl.jpg"}));

// ---------------------------------------------------------------- single pictures

enum class Shape { kAny, kPortrait, kLandscape };

struct PictureCase {
  const char* image;
  // kAny skips the check. The other two are strict, so a square picture fails both.
  Shape shape;
  // In pixels, for the longer of width and height; 1 asks only that the picture decodes.
  int minLongSide;
};

class PictureTest : public ImageTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(PictureTest, DecodesAtAUsableSize) {
  const auto& c = GetParam();
  Surface image = loadRgba(c.image);
  ASSERT_TRUE(image) << c.image << ": " << IMG_GetError();
  EXPECT_GE(std::max(image->w, image->h), c.minLongSide);
  if (c.shape == Shape::kPortrait) {
    EXPECT_GT(image->h, image->w);
  } else if (c.shape == Shape::kLandscape) {
    EXPECT_GT(image->w, image->h);
  }
  EXPECT_TRUE(hasVisiblePixels(image.get(), {0, 0, image->w, image->h}));
}

// PictureCase keeps bare pointers, so the names must outlive this call. Literals do, and the
// background names are held in a static vector for the same reason.
std::vector<PictureCase> pictureCases() {
  std::vector<PictureCase> cases = {
      {"images/titles/splash.jpg", Shape::kAny, 1}, {"images/loading.jpg", Shape::kAny, 1},
      {"images/emptysign.png", Shape::kAny, 1},     {"images/thanks.png", Shape::kAny, 1},
      {"images/speech.png", Shape::kAny, 1},        {"images/dot.png", Shape::kAny, 1},
      {"images/titles/toy.png", Shape::kAny, 1},    {"images/titles/kiln.png", Shape::kAny, 1},
  };
  // The house banner is drawn across the screen: sharp up to 1080 pixels wide.
  cases.push_back({"images/ads/house.png", Shape::kLandscape, 1080});
  // Each screen's background comes as a pair composed for either way of holding the phone,
  // filling the 480 x 800 screen at 1x (its copies at 2x and 3x are checked with the others).
  static const std::vector<std::string> backgrounds = {
      "images/bg/mapp.jpg",   "images/bg/mapl.jpg",     "images/bg/indiap.jpg",
      "images/bg/indial.jpg", "images/bg/duskrowp.jpg", "images/bg/duskrowl.jpg",
      "images/bg/bikerp.jpg", "images/bg/bikerl.jpg",   "images/bg/1swbp.jpg",
      "images/bg/1swbl.jpg"};
  for (const auto& bg : backgrounds) {
    // Looks at the letter just before a four-character extension: "mapp.jpg" gives 'p' and
    // "mapl.jpg" gives 'l'. Any letter but 'p' counts as landscape, and a ".jpeg" name would be
    // read at the wrong place.
    const bool portrait = bg[bg.size() - 5] == 'p';
    cases.push_back({bg.c_str(), portrait ? Shape::kPortrait : Shape::kLandscape, 800});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Pictures, PictureTest, ::testing::ValuesIn(pictureCases()));

TEST_F(ImageTest, TheHouseBannerHasTheStandardBannerProportion) {
  Surface banner = loadRgba("images/ads/house.png");
  ASSERT_TRUE(banner) << IMG_GetError();
  // Multiplied crosswise to compare 320:50 exactly in whole numbers: 1280 x 200 gives 64000 on
  // both sides, while a division would round near misses into matches.
  EXPECT_EQ(banner->w * 50, banner->h * 320) << banner->w << " x " << banner->h;
}

// The warning's board has rounded corners: what lies outside them shows the screen behind.
TEST_F(ImageTest, TheWarningSignIsClearOutsideItsRoundedCorners) {
  Surface sign = loadRgba("images/emptysign.png");
  ASSERT_TRUE(sign) << IMG_GetError();
  // The last valid column and row; the width and height themselves are already outside the
  // surface.
  const int right = sign->w - 1, bottom = sign->h - 1;
  for (auto [x, y] : {std::pair{0, 0}, {right, 0}, {0, bottom}, {right, bottom}})
    EXPECT_EQ(alphaAt(sign.get(), x, y), 0) << "corner " << x << "," << y;
  // Without this a wholly transparent picture would pass the corner checks.
  EXPECT_EQ(alphaAt(sign.get(), sign->w / 2, sign->h / 2), 255);
}

// The soundboard draws its sign sources 100 units across at 100 pixels on a 480x800 screen: print
// set under 10 units there is too small to read, and is left out or made larger.
TEST_F(ImageTest, NoTileSignCarriesPrintTooSmallToRead) {
  // parent_path must step from the assets folder to the one holding it, so kAssets must not end in
  // a slash: with one, it would give the assets folder itself.
  const std::filesystem::path signs = kAssets.parent_path() / "assets-src" / "signs" / "funny";
  ASSERT_TRUE(std::filesystem::is_directory(signs)) << signs;
  // The "re" delimiter is needed because the pattern contains a bracket followed by a quote, which
  // would end a plain raw string. It matches a bare number in double quotes, so font-size="12.5"
  // is read and font-size="12px" is not.
  const std::regex size(R"re(font-size="([0-9.]+)")re");
  int texts = 0;
  for (const auto& entry : std::filesystem::directory_iterator(signs)) {
    std::ifstream in(entry.path());
    std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::sregex_iterator m(source.begin(), source.end(), size), end; m != end; ++m) {
      ++texts;
      // Group 1 is the number without its quotes.
      EXPECT_GE(std::stod((*m)[1]), 10) << entry.path().filename();
    }
  }
  // Guards against a scan that finds nothing, for instance after the sources change how they write
  // sizes.
  EXPECT_GT(texts, 10);
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. Broken or unopened
// input comes back as a discarded value instead of an exception, so callers test its kind or its
// keys before using it.
nlohmann::json loadJson(const std::string& rel) {
  std::ifstream in(kAssets / rel);
  EXPECT_TRUE(in) << rel;
  return nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
}

TEST_F(ImageTest, EveryCreditsPictureDecodes) {
  const auto credits = loadJson("credits.json");
  ASSERT_TRUE(credits.contains("rows"));
  int pictures = 0;
  for (const auto& row : credits["rows"]) {
    // Rows need not have a picture; those without one are passed over.
    if (!row.contains("image")) continue;
    const auto rel = row["image"].get<std::string>();
    SCOPED_TRACE(rel);
    ++pictures;
    EXPECT_TRUE(loadRgba(rel)) << IMG_GetError();
  }
  // Fails if no row had an image, in which case the loop would have proved nothing.
  EXPECT_GT(pictures, 0);
}

// ---------------------------------------------------------------- sounds

struct Decoded {
  // Set only once the stream has been read to its end. While it is false, the other fields may be
  // empty or partly filled.
  bool ok = false;
  long rate = 0;
  long samples = 0;         // per channel
  std::vector<short> mono;  // the first channel, kept when asked for
};

// Decodes the whole stream, as the player will, rather than trusting its header.
Decoded decodeMp3(const std::string& rel, bool keepSamples = false) {
  Decoded out;
  int err = MPG123_OK;
  // The handle is deleted on each way out, the early returns included.
  std::unique_ptr<mpg123_handle, void (*)(mpg123_handle*)> mh(mpg123_new(nullptr, &err),
                                                              mpg123_delete);
  if (!mh) return out;
  mpg123_param(mh.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  if (mpg123_open(mh.get(), (kAssets / rel).string().c_str()) != MPG123_OK) return out;
  int channels = 0, encoding = 0;
  // Has to come before the first read: fetching the format acknowledges it, and otherwise
  // mpg123_read would report MPG123_NEW_FORMAT and end the loop below. A change of format later in
  // the stream ends it that way too and leaves ok false.
  if (mpg123_getformat(mh.get(), &out.rate, &channels, &encoding) != MPG123_OK) return out;
  std::vector<unsigned char> buffer(1 << 16);
  size_t bytes = 0, total = 0;
  auto keep = [&] {
    // Other encodings are not converted, so mono stays empty for them.
    if (!keepSamples || encoding != MPG123_ENC_SIGNED_16 || channels <= 0) return;
    // Steps over one sample of each channel, so stereo is read at bytes 0, 4, 8 and so on. Each
    // block is taken to begin with the first channel.
    for (size_t i = 0; i + 2 <= bytes; i += 2 * size_t(channels)) {
      short v;
      std::memcpy(&v, buffer.data() + i, sizeof v);
      out.mono.push_back(v);
    }
  };
  while ((err = mpg123_read(mh.get(), buffer.data(), buffer.size(), &bytes)) == MPG123_OK) {
    keep();
    total += bytes;
  }
  // The read that ends the loop can still deliver bytes along with MPG123_DONE, so the last block
  // is kept and counted here.
  keep();
  total += bytes;
  mpg123_close(mh.get());
  out.ok = err == MPG123_DONE && channels > 0;
  // From bytes to samples per channel: 176400 bytes of 16-bit stereo are 176400 / (2 * 2) = 44100,
  // one second at 44.1 kHz.
  if (out.ok) out.samples = long(total / (channels * mpg123_encsize(encoding)));
  return out;
}

// Returns void so that it can use ASSERT. A failed ASSERT leaves only this function, so a test
// that calls it in a loop still goes on to the next clip.
void expectPlayable(const std::string& rel, double minSeconds = 0.05) {
  SCOPED_TRACE(rel);
  ASSERT_TRUE(std::filesystem::exists(kAssets / rel)) << "missing";
  const Decoded d = decodeMp3(rel);
  // Also protects the division below, as the rate may still be 0 when decoding failed.
  ASSERT_TRUE(d.ok) << "does not decode";
  EXPECT_EQ(d.rate, 44100);
  // At 44100 Hz the default of 0.05 s is 2205 samples.
  EXPECT_GE(double(d.samples) / double(d.rate), minSeconds);
}

class SoundTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { mpg123_init(); }
};

struct SoundCase {
  const char* clip;
  double minSeconds;
};

class FixedSoundTest : public SoundTest, public ::testing::WithParamInterface<SoundCase> {};

TEST_P(FixedSoundTest, DecodesAt44kHz) {
  expectPlayable(GetParam().clip, GetParam().minSeconds);
}

INSTANTIATE_TEST_SUITE_P(Sounds, FixedSoundTest,
                         ::testing::Values(SoundCase{"audio/effect/hoodopen.mp3", 0.05},
                                           SoundCase{"audio/effect/hoodclose.mp3", 0.05},
                                           SoundCase{"audio/effect/whoosh.mp3", 0.05},
                                           SoundCase{"audio/effect/chink.mp3", 0.05},
                                           SoundCase{"audio/traffic/honk.mp3", 0.05},
                                           SoundCase{"audio/traffic/caroops.mp3", 0.05},
                                           SoundCase{"audio/traffic/beepbeep.mp3", 0.05},
                                           // the credits music loops, so it must last a while
                                           SoundCase{"audio/music/80kcredits.mp3", 20.0}));

TEST_F(SoundTest, EveryCatalogueClipPlaysAndEverySoundboardFrameHasANag) {
  const auto data = loadJson("nags.json");
  ASSERT_TRUE(data.is_object());
  // operator[] on a const JSON value requires the key to be there, so the catalogue must have
  // "folders" with both entries. The folder is joined to the clip name as it stands and has to end
  // in a slash.
  const auto nagFolder = data["folders"]["nags"].get<std::string>();
  const auto directionFolder = data["folders"]["directions"].get<std::string>();

  // A set, because several nags may share one frame.
  std::set<int> frames;
  for (const auto& nag : data["nags"]) {
    frames.insert(nag["frame"].get<int>());
    // A nag without "text" is treated like one with an empty text, and both fail.
    EXPECT_FALSE(nag.value("text", "").empty()) << nag["name"];
    expectPlayable(nagFolder + nag["name"].get<std::string>());
  }
  // The same 28 as in the soundboard's GridCase; the two must change together when signs are
  // added.
  for (int frame = 1; frame <= 28; ++frame) EXPECT_TRUE(frames.count(frame)) << "frame " << frame;

  ASSERT_FALSE(data["directions"].empty());
  for (const auto& direction : data["directions"])
    expectPlayable(directionFolder + direction["name"].get<std::string>());
}

// What a listener hears of a spoken clip, as the app decodes it: how long before the voice
// starts, and how loud the clip is over its whole length.
struct Heard {
  double leadInMs;
  // Relative to full scale, where 0 dB would be a constant signal at 32768.
  double rmsDb;
};

Heard hear(const Decoded& d) {
  // Comes to 327.68, so a sample of 328 or -328 is the first that counts as voice.
  const double start = 0.01 * 32768;  // -40 dB
  // When no sample is that loud the search ends at the end, and the lead-in becomes the length of
  // the whole clip.
  const auto first =
      std::find_if(d.mono.begin(), d.mono.end(), [&](short v) { return std::abs(int(v)) > start; });
  double power = 0;
  // Sums the squares of samples scaled to the range -1 to 1. A steady value of a tenth of full
  // scale has a mean square of 0.01, which is -20 dB.
  for (short v : d.mono) power += double(v) * v / (32768.0 * 32768.0);
  // At least 1, so that a clip without samples does not divide zero by zero.
  power /= double(std::max<size_t>(1, d.mono.size()));
  // A voice starting at sample 441 of a 44100 Hz clip gives 10 ms. The rate must not be 0, so the
  // caller checks ok first. Pure silence is reported as -200 dB, because its logarithm is not
  // finite.
  return {1000.0 * double(first - d.mono.begin()) / double(d.rate),
          power > 0 ? 10 * std::log10(power) : -200};
}

TEST_F(SoundTest, EverySpokenClipStartsAtOnceAndHasTheSameLoudness) {
  const auto data = loadJson("nags.json");
  ASSERT_TRUE(data.is_object());
  int clips = 0;
  for (const char* kind : {"directions", "nags"}) {
    const auto folder = data["folders"][kind].get<std::string>();
    for (const auto& clip : data[kind]) {
      const auto rel = folder + clip["name"].get<std::string>();
      SCOPED_TRACE(rel);
      const Decoded d = decodeMp3(rel, /*keepSamples=*/true);
      ASSERT_TRUE(d.ok);
      // Shows that the samples were kept in full; a clip in another encoding would leave mono
      // empty and be measured as silence.
      ASSERT_EQ(long(d.mono.size()), d.samples);
      const Heard h = hear(d);
      EXPECT_LE(h.leadInMs, 30.0);
      // Accepts -18 to -16 dB, so two clips can be at most 2 dB apart.
      EXPECT_NEAR(h.rmsDb, -17.0, 1.0);
      ++clips;
    }
  }
  // Directions and nags together. Adding or removing a clip in nags.json means changing this
  // number.
  EXPECT_EQ(clips, 42);
}

TEST_F(SoundTest, EveryTrafficSoundPlays) {
  const auto list = loadJson("traffic.json");
  ASSERT_TRUE(list.is_array());
  ASSERT_FALSE(list.empty());
  for (const auto& name : list) {
    // Checked first because get<std::string> throws on any other kind of value.
    ASSERT_TRUE(name.is_string());
    expectPlayable("audio/traffic/" + name.get<std::string>());
  }
}

}  // namespace
