// Pictures on a screen of two or three pixels per content unit: the shipped pictures load their
// copies, and on SDL's software renderer the 3x copy is drawn one to one, as sharp as its source.
#include <gtest/gtest.h>

#include <algorithm>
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
