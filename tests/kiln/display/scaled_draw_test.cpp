// Pictures on a screen of two or three pixels per content unit: the shipped pictures load their
// copies, and on SDL's software renderer the 3x copy is drawn one to one, as sharp as its source.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "../backend/sdl/sdl_fixture.h"
#include "kiln/display/group.h"
#include "kiln/display/image.h"
#include "kiln/display/image_probe.h"
#include "kiln/display/picture_scale.h"
#include "kiln/sheet/sheet.h"

namespace kiln {
namespace {

namespace fs = std::filesystem;
using testing::pixelAt;
using testing::SdlEngine;

// The engine's display services, drawing for `scale` pixels per content unit.
void drawAtScale(double scale) {
  DisplayServices services = displayServices();
  services.contentScale = [scale] { return scale; };
  setDisplayServices(services);
}

struct Surfaces {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

// The most any channel of the frame differs from `source` (its part at `from`, laid on black).
int largestDifference(SDL_Surface* frame, const fs::path& source, int fromY) {
  std::unique_ptr<SDL_Surface, Surfaces> raw(IMG_Load(source.string().c_str()));
  if (!raw) return 256;
  std::unique_ptr<SDL_Surface, Surfaces> src(
      SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_RGBA32, 0));
  int worst = 0;
  for (int y = 0; y < frame->h; ++y)
    for (int x = 0; x < frame->w; ++x) {
      Uint32 p;
      std::memcpy(&p, static_cast<Uint8*>(src->pixels) + (y + fromY) * src->pitch + x * 4, 4);
      Uint8 r, g, b, a;
      SDL_GetRGBA(p, src->format, &r, &g, &b, &a);
      auto drawn = pixelAt(frame, x, y);
      worst = std::max({worst, std::abs(drawn.r - r * a / 255), std::abs(drawn.g - g * a / 255),
                        std::abs(drawn.b - b * a / 255)});
    }
  return worst;
}

TEST(ScaledDraw, AControlOnAThreeTimesScreenIsItsThreeTimesSourcePixelForPixel) {
  // NAG ME: two 104 x 104 pictures, the one at rest on top.
  const fs::path assets = VEXMAP_ASSETS_DIR;
  struct Case {
    double scale;
    bool sharp;  // the drawing is the 3x source itself
  };
  for (const Case c : {Case{3, true}, Case{1, false}}) {
    SdlEngine sdl(312, 312);
    ASSERT_TRUE(sdl.started()) << sdl.error();
    fs::create_directories(sdl.folder() / "images/vexmap");
    for (const char* name : {"button.png", "button@2x.png", "button@3x.png"})
      fs::copy_file(assets / "images/vexmap" / name, sdl.folder() / "images/vexmap" / name);
    drawAtScale(c.scale);
    std::string error;
    auto sheet =
        SpriteSheet::fromGrid(loadPicture("images/vexmap/button.png"), 104, 104, 2, &error);
    ASSERT_TRUE(sheet) << error;
    EXPECT_EQ(sheet->picture()->scale, c.sharp ? 3 : 1);
    // The screen's content scale, as the stage would apply it.
    auto content = std::make_shared<Group>();
    content->setScale(3, 3);
    sdl.engine().stage().root()->insert(content);
    auto button = std::make_shared<Sprite>(sheet, 1);
    EXPECT_DOUBLE_EQ(button->width(), 104);
    content->insert(button);
    button->setPosition(52, 52);
    auto frame = sdl.frame();
    ASSERT_TRUE(frame);
    const int worst = largestDifference(frame.get(), assets / "images/vexmap/button@3x.png", 0);
    if (c.sharp) {
      EXPECT_LE(worst, 2) << "the 3x copy, drawn one to one";
    } else {
      EXPECT_GT(worst, 40) << "the 1x picture enlarged is not the sharp one";
    }
  }
}

// The mean of the channels' differences between the frame and `source` sampled at `factor`
// source pixels per frame pixel (bilinear, laid on black): the frame against the source drawn
// directly at the frame's size.
double meanDifference(SDL_Surface* frame, const fs::path& source, double factor) {
  std::unique_ptr<SDL_Surface, Surfaces> raw(IMG_Load(source.string().c_str()));
  if (!raw) return 256;
  std::unique_ptr<SDL_Surface, Surfaces> src(
      SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_RGBA32, 0));
  auto channel = [&](int x, int y, int c) {
    x = std::clamp(x, 0, src->w - 1);
    y = std::clamp(y, 0, src->h - 1);
    const Uint8* p = static_cast<Uint8*>(src->pixels) + y * src->pitch + x * 4;
    return p[c] * p[3] / 255.0;
  };
  double total = 0;
  for (int y = 0; y < frame->h; ++y)
    for (int x = 0; x < frame->w; ++x) {
      const double sx = (x + 0.5) * factor - 0.5, sy = (y + 0.5) * factor - 0.5;
      const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
      const double fx = sx - x0, fy = sy - y0;
      auto drawn = pixelAt(frame, x, y);
      const int got[3] = {drawn.r, drawn.g, drawn.b};
      for (int c = 0; c < 3; ++c) {
        double want = (channel(x0, y0, c) * (1 - fx) + channel(x0 + 1, y0, c) * fx) * (1 - fy) +
                      (channel(x0, y0 + 1, c) * (1 - fx) + channel(x0 + 1, y0 + 1, c) * fx) * fy;
        total += std::abs(got[c] - want);
      }
    }
  return total / (3.0 * frame->w * frame->h);
}

// At 2.25 pixels per content unit (a 1080-pixel-wide phone) NAG ME is drawn from its 3x copy
// and comes out as its source drawn at that size; the 1x picture enlarged comes out soft.
TEST(ScaledDraw, AControlOnAPhoneScreenIsAsSharpAsItsSourceDrawnAtThatSize) {
  const fs::path assets = VEXMAP_ASSETS_DIR;
  const double kPhone = 2.25;
  double sharp = 0, soft = 0;
  for (double scale : {kPhone, 1.0}) {
    SdlEngine sdl(234, 234);
    ASSERT_TRUE(sdl.started()) << sdl.error();
    fs::create_directories(sdl.folder() / "images/vexmap");
    for (const char* name : {"button.png", "button@2x.png", "button@3x.png"})
      fs::copy_file(assets / "images/vexmap" / name, sdl.folder() / "images/vexmap" / name);
    drawAtScale(scale);
    std::string error;
    auto sheet =
        SpriteSheet::fromGrid(loadPicture("images/vexmap/button.png"), 104, 104, 2, &error);
    ASSERT_TRUE(sheet) << error;
    EXPECT_EQ(sheet->picture()->scale, scale == kPhone ? 3 : 1);
    auto content = std::make_shared<Group>();
    content->setScale(kPhone, kPhone);
    sdl.engine().stage().root()->insert(content);
    auto button = std::make_shared<Sprite>(sheet, 1);
    content->insert(button);
    button->setPosition(52, 52);
    // Copies at drawn size are made once a picture has kept its size for a few frames.
    auto frame = sdl.frame();
    for (int i = 0; i < 4; ++i) frame = sdl.frame();
    ASSERT_TRUE(frame);
    (scale == kPhone ? sharp : soft) =
        meanDifference(frame.get(), assets / "images/vexmap/button@3x.png", 3 / kPhone);
  }
  // Measured: 0.15 against 4.96.
  EXPECT_LT(sharp, 1) << "the 3x copy drawn at 2.25";
  EXPECT_GT(soft, 5 * sharp) << "the 1x picture enlarged " << soft << " against " << sharp;
}

// Every picture the app ships, loaded for one, two and three pixels per content unit: the copy
// for the scale where there is one, always at the size of the 1x picture.
TEST(ScaledLoad, EveryShippedPictureLoadsItsCopyAtTheSizeOfItsOneTimesPicture) {
  const fs::path assets = VEXMAP_ASSETS_DIR;
  const DisplayServices saved = displayServices();
  double scale = 1;
  DisplayServices services;
  services.measureImage = probeImageSize;
  services.resolveResource = [&](const std::string& p) { return (assets / p).string(); };
  services.contentScale = [&] { return scale; };
  setDisplayServices(services);
  int withCopies = 0;
  for (const auto& entry : fs::recursive_directory_iterator(assets / "images")) {
    const std::string rel = fs::relative(entry.path(), assets).string();
    if (!entry.is_regular_file() || rel.find('@') != std::string::npos) continue;
    const bool copies = fs::exists(assets / pictureCopyName(rel, 2));
    withCopies += copies;
    IntSize one{};
    for (int s : {1, 2, 3}) {
      scale = s;
      auto picture = loadPicture(rel, nullptr, /*prepare=*/false);
      ASSERT_TRUE(picture) << rel << " at " << s;
      EXPECT_EQ(picture->scale, copies ? s : 1) << rel;
      if (s == 1) one = picture->size;
      EXPECT_EQ(picture->size.w, one.w) << rel << " at " << s;
      EXPECT_EQ(picture->size.h, one.h) << rel << " at " << s;
    }
  }
  EXPECT_GE(withCopies, 27);  // every control, sheet, lettering and picture but the backgrounds
  setDisplayServices(saved);
}

}  // namespace
}  // namespace kiln
