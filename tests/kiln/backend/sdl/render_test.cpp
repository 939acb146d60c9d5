// Drawing: transforms, every object type, alpha, draw-only-on-change and the turned device,
// on the software renderer (its pixels are exact enough to compare).
#include <gtest/gtest.h>

#include <cmath>

#include "kiln/display/group.h"
#include "kiln/display/image.h"
#include "kiln/display/shapes.h"
#include "kiln/display/text.h"
#include "sdl_fixture.h"

namespace kiln {
namespace {

using testing::pixelAt;
using testing::Rgb;
using testing::SdlEngine;
using testing::writePng;

const Rgb kBlack{0, 0, 0};
const Rgb kRed{255, 0, 0};
const Rgb kGreen{0, 255, 0};
const Rgb kBlue{0, 0, 255};

// A sheet of two 32x32 frames side by side: red, then green.
SpriteSheetRef redGreenSheet(SdlEngine& sdl) {
  writePng(sdl.folder(), "sheet.png", 64, 32,
           [](int x, int) { return x < 32 ? 0xFF0000FFu : 0x00FF00FFu; });
  std::string error;
  auto sheet = SpriteSheet::fromGrid(loadPicture("sheet.png"), 32, 32, 0, &error);
  EXPECT_TRUE(sheet) << error;
  return sheet;
}

TEST(SdlRender, RotatedScaledSpriteInRotatedGroupIsDrawnWhereTheHitTestFindsIt) {
  SdlEngine sdl(200, 200);
  ASSERT_TRUE(sdl.started()) << sdl.error();
  auto group = std::make_shared<Group>();
  sdl.engine().stage().root()->insert(group);
  group->setPosition(100, 90);
  group->setRotation(30);
  group->setScale(1.2, 0.9);
  auto sprite = std::make_shared<Sprite>(redGreenSheet(sdl), 2);
  group->insert(sprite);
  sprite->setPosition(12, -8);
  sprite->setRotation(-50);
  sprite->setScale(1.6, 0.7);

  auto frame = sdl.frame();
  ASSERT_TRUE(frame);
  // Away from the edges (where pixels blend), a pixel is green exactly where the sprite's own
  // geometry lies under it, and black elsewhere.
  int inside = 0, wrong = 0;
  Bounds box = sprite->geometry();
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) {
      Point local = sprite->contentToLocal({x + 0.5, y + 0.5});
      auto within = [&](double margin) {
        return local.x > box.xMin + margin && local.x < box.xMax - margin &&
               local.y > box.yMin + margin && local.y < box.yMax - margin;
      };
      Rgb seen = pixelAt(frame.get(), x, y);
      if (within(2)) {
        ++inside;
        EXPECT_TRUE(sprite->hitsPoint({x + 0.5, y + 0.5}));
        if (!seen.near(kGreen)) ++wrong;
      } else if (!within(-2)) {
        if (!seen.near(kBlack)) ++wrong;
      }
    }
  EXPECT_GT(inside, 500);
  EXPECT_EQ(wrong, 0);
}

TEST(SdlRender, EveryObjectTypeIsDrawnInItsColourAndAlpha) {
  SdlEngine sdl(200, 240);
  ASSERT_TRUE(sdl.started()) << sdl.error();
  auto root = sdl.engine().stage().root();
  writePng(sdl.folder(), "blue.png", 20, 20, [](int, int) { return 0x0000FFFFu; });

  auto rect = std::make_shared<Rect>(40, 20);  // centred on (30, 20)
  rect->setPosition(30, 20);
  rect->setFill({1, 0, 0, 1});
  auto rounded = std::make_shared<Rect>(60, 40, 15);
  rounded->setPosition(120, 40);
  rounded->setFill({0, 1, 0, 1});
  rounded->setStroke({0, 0, 1, 1}, 4);
  auto line = std::make_shared<Line>(Point{10, 100}, Point{190, 100});
  line->setColour({1, 1, 1, 1});
  line->setStrokeWidth(6);
  std::size_t texturesBefore = sdl.backend().sceneRenderer()->textureCount();
  auto image = std::make_shared<Image>(loadPicture("blue.png"));
  // Decoded as the view is built, not in the frame that first shows it.
  EXPECT_EQ(sdl.backend().sceneRenderer()->textureCount(), texturesBefore + 1);
  image->setPosition(30, 150);
  auto faded = std::make_shared<Rect>(30, 30);
  faded->setPosition(100, 150);
  faded->setFill({1, 1, 1, 1});
  auto halfGroup = std::make_shared<Group>();
  halfGroup->setAlpha(0.5);
  halfGroup->insert(faded);
  auto text = std::make_shared<Text>("WWWW", TextStyle{"", 30, true});
  text->setPosition(100, 210);
  text->setColour({1, 1, 0, 1});
  for (DisplayObjectRef o :
       std::initializer_list<DisplayObjectRef>{rect, rounded, line, image, halfGroup, text})
    root->insert(o);

  auto frame = sdl.frame();
  ASSERT_TRUE(frame);
  struct Probe {
    const char* what;
    int x, y;
    Rgb expected;
  };
  const Probe probes[] = {
      {"rect", 30, 20, kRed},
      {"outside the rect", 30, 35, kBlack},
      {"rounded fill", 120, 40, kGreen},
      {"rounded stroke on the top edge", 120, 20, kBlue},
      {"rounded corner cut off", 91, 21, kBlack},
      {"line", 100, 100, {255, 255, 255}},
      {"beside the line", 100, 106, kBlack},
      {"image", 30, 150, kBlue},
      {"half transparent white", 100, 150, {128, 128, 128}},
  };
  for (const auto& p : probes)
    EXPECT_TRUE(pixelAt(frame.get(), p.x, p.y).near(p.expected, 10)) << p.what;
  // The text is drawn inside its measured box, in its colour.
  Bounds tb = text->contentBounds();
  int yellow = 0;
  for (int y = static_cast<int>(tb.yMin); y < static_cast<int>(tb.yMax); ++y)
    for (int x = static_cast<int>(tb.xMin); x < static_cast<int>(tb.xMax); ++x)
      if (pixelAt(frame.get(), x, y).near({255, 255, 0}, 30)) ++yellow;
  EXPECT_GT(yellow, 50);
}

// A download writes each advert over the last one's file: once the file is said to have
// changed, a picture of it shows what is in the file now, not what was decoded before.
TEST(SdlRender, APictureFileWrittenAgainIsDrawnAsItIsNow) {
  SdlEngine sdl(40, 40);
  ASSERT_TRUE(sdl.started()) << sdl.error();
  auto root = sdl.engine().stage().root();
  auto show = [&] {
    auto image = std::make_shared<Image>(loadPicture("advert.png"));
    image->setPosition(20, 20);
    root->insert(image);
    return image;
  };
  writePng(sdl.folder(), "advert.png", 20, 20, [](int, int) { return 0xFF0000FFu; });
  auto first = show();
  auto frame = sdl.frame();
  ASSERT_TRUE(frame);
  EXPECT_TRUE(pixelAt(frame.get(), 20, 20).near(kRed));

  writePng(sdl.folder(), "advert.png", 30, 30, [](int, int) { return 0x0000FFFFu; });
  pictureFileChanged(sdl.engine().device().resourcePath("advert.png"));
  first->removeSelf();
  auto second = show();
  EXPECT_EQ(second->picture()->size.w, 30);
  frame = sdl.frame();
  ASSERT_TRUE(frame);
  EXPECT_TRUE(pixelAt(frame.get(), 20, 20).near(kBlue));
  EXPECT_TRUE(pixelAt(frame.get(), 7, 7).near(kBlue)) << "drawn at its new size";
}

TEST(SdlRender, TrimmedFrameSitsAtItsColourRectangle) {
  SdlEngine sdl(100, 100);
  ASSERT_TRUE(sdl.started()) << sdl.error();
  writePng(sdl.folder(), "dot.png", 10, 10, [](int, int) { return 0xFF0000FFu; });
  // A 40x40 picture of which only a 10x10 square at (30, 0) is kept.
  FrameList list{{FrameRecord{.name = "dot",
                              .textureRect = {0, 0, 10, 10},
                              .spriteColorRect = {30, 0, 10, 10},
                              .spriteSourceSize = {40, 40},
                              .spriteTrimmed = true}}};
  std::string error;
  auto sheet = SpriteSheet::fromFrameList(loadPicture("dot.png"), list, &error);
  ASSERT_TRUE(sheet) << error;
  auto sprite = std::make_shared<Sprite>(sheet, 1);
  sprite->setPosition(50, 50);  // the 40x40 box spans 30..70
  sdl.engine().stage().root()->insert(sprite);
  auto frame = sdl.frame();
  ASSERT_TRUE(frame);
  EXPECT_TRUE(pixelAt(frame.get(), 65, 35).near(kRed));
  EXPECT_TRUE(pixelAt(frame.get(), 35, 35).near(kBlack));
  EXPECT_TRUE(pixelAt(frame.get(), 65, 65).near(kBlack));
}

TEST(SdlRender, FrameIsPresentedOnlyWhenTheTreeChanged) {
  SdlEngine sdl(100, 100);
  ASSERT_TRUE(sdl.started()) << sdl.error();
  auto rect = std::make_shared<Rect>(10, 10);
  sdl.engine().stage().root()->insert(rect);
  auto& loop = sdl.engine().loop();
  loop.turn();
  auto after = sdl.backend().framesPresented();
  EXPECT_GE(after, 1u);
  loop.turn();
  loop.turn();
  EXPECT_EQ(sdl.backend().framesPresented(), after) << "an idle screen draws nothing";
  rect->setX(20);
  loop.turn();
  EXPECT_EQ(sdl.backend().framesPresented(), after + 1);
  rect->setX(20);
  loop.turn();
  EXPECT_EQ(sdl.backend().framesPresented(), after + 1) << "touched, but nothing shown changed";
  std::string error;
  auto frame = sdl.backend().readFrame(sdl.engine(), &error);
  ASSERT_TRUE(frame) << error;
  EXPECT_EQ(sdl.backend().framesPresented(), after + 1) << "a screenshot reads the kept frame";
  auto pixel = [&](int x, int y) {
    return static_cast<Uint32*>(frame->pixels)[y * frame->pitch / 4 + x] & 0xFFFFFF;
  };
  auto box = rect->contentBounds();
  int x = static_cast<int>(box.xMin + 5), y = static_cast<int>(box.yMin + 5);
  ASSERT_GE(y, 0);
  EXPECT_EQ(pixel(x, y), 0xFFFFFFu) << "the rectangle where it moved to";
  EXPECT_EQ(pixel(x - 20, y), 0u) << "and not where it was";
}

TEST(SdlRender, ALayerAboveTheScenesIsDrawnOverAViewInsertedAfterIt) {
  SdlEngine sdl(100, 100);
  ASSERT_TRUE(sdl.started()) << sdl.error();
  auto& stage = sdl.engine().stage();
  auto banner = std::make_shared<Rect>(100, 20);
  banner->setPosition(50, 10);
  banner->setFill({0, 0, 1, 1});
  stage.addLayer(Stage::kAdvertLayer, Stage::kAdvertZ)->insert(banner);
  auto view = std::make_shared<Rect>(100, 100);
  view->setPosition(50, 50);
  view->setFill({1, 0, 0, 1});
  stage.root()->insert(view);
  auto frame = sdl.frame();
  ASSERT_TRUE(frame);
  EXPECT_TRUE(pixelAt(frame.get(), 50, 10).near(kBlue));
  EXPECT_TRUE(pixelAt(frame.get(), 50, 60).near(kRed));
}

// On both renderers: a hidden window's GL surface keeps its first size, so offscreen frames are
// drawn into a frame of the turned size.
TEST(SdlRender, TurnedDevicePresentsTheContentTurnedInASwappedWindow) {
  for (const char* renderer : {"software", "gl"}) {
    SCOPED_TRACE(renderer);
    SdlEngine sdl(100, 160, renderer);
    ASSERT_TRUE(sdl.started()) << sdl.error();
    auto marker = std::make_shared<Rect>(20, 20);  // the content's top-left corner
    marker->setPosition(10, 10);
    marker->setFill({1, 0, 0, 1});
    sdl.engine().stage().root()->insert(marker);
    std::vector<std::string> seen;
    sdl.engine().events().onOrientation([&](const OrientationEvent& e) { seen.push_back(e.type); });

    sdl.engine().orient("landscapeRight");  // turned anticlockwise: top-left goes bottom-left
    auto frame = sdl.frame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->w, 160);
    EXPECT_EQ(frame->h, 100);
    EXPECT_TRUE(pixelAt(frame.get(), 10, 90).near(kRed));
    EXPECT_TRUE(pixelAt(frame.get(), 10, 10).near(kBlack));
    // A touch on the window lands on the content point under it.
    Point p = sdl.backend().presentation().toContent(10, 90);
    EXPECT_NEAR(p.x, 10, 1e-9);
    EXPECT_NEAR(p.y, 10, 1e-9);

    sdl.engine().orient("portrait");
    frame = sdl.frame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->w, 100);
    EXPECT_EQ(frame->h, 160);
    EXPECT_TRUE(pixelAt(frame.get(), 10, 10).near(kRed));
    EXPECT_EQ(seen, (std::vector<std::string>{"landscapeRight", "portrait"}));
    // The far corner of the turned frame is drawn too, not left as it was.
    sdl.engine().orient("landscapeLeft");
    frame = sdl.frame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->w, 160);
    EXPECT_TRUE(pixelAt(frame.get(), 150, 10).near(kRed));
    EXPECT_TRUE(pixelAt(frame.get(), 150, 95).near(kBlack));
  }
}

// A picture enlarged to cover a sideways screen and turned a quarter, the way a background is
// once the device has turned, by its own rotation or by the device's: the software renderer
// rasterises it as triangles, too large for its fixed point unless cut (it drew garbage or
// crashed). Each pixel shows the quarter of the picture that lies under it.
TEST(SdlRender, AQuarterTurnedPictureLargerThanTheScreenIsDrawnWhole) {
  struct Case {
    const char* name;
    double rotation;          // the picture's own
    const char* orientation;  // the device turned to this after a start sideways (or none)
  } cases[] = {
      {"turned by itself", 90, nullptr},
      {"turned by itself the other way", 270, nullptr},
      {"turned with the device", 0, "portrait"},
      {"turned with the device upside down", 180, "portraitUpsideDown"},
  };
  const Rgb kYellow{255, 255, 0};
  const Rgb quarters[2][2] = {{kRed, kGreen}, {kBlue, kYellow}};  // [bottom][right]
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SdlEngine sdl(800, 480, "software", true);
    ASSERT_TRUE(sdl.started()) << sdl.error();
    writePng(sdl.folder(), "tall.png", 480, 800, [](int x, int y) {
      static const Uint32 colours[2][2] = {{0xFF0000FFu, 0x00FF00FFu}, {0x0000FFFFu, 0xFFFF00FFu}};
      return colours[y >= 400][x >= 240];
    });
    auto picture = std::make_shared<Image>(loadPicture("tall.png"));
    sdl.engine().stage().root()->insert(picture);
    picture->setPosition(400, 240);
    picture->setRotation(c.rotation);
    picture->setScale(800.0 / 480, 800.0 / 480);
    if (c.orientation) sdl.engine().orient(c.orientation);
    auto frame = sdl.frame();
    ASSERT_TRUE(frame);
    Presentation p = sdl.backend().presentation();
    Point centre = picture->geometry().centre();
    int checked = 0, wrong = 0;
    for (int y = 2; y < frame->h; y += 7)
      for (int x = 2; x < frame->w; x += 7) {
        Point local = picture->contentToLocal(p.toContent(x + 0.5, y + 0.5));
        double dx = local.x - centre.x, dy = local.y - centre.y;
        if (std::fabs(dx) < 4 || std::fabs(dy) < 4) continue;  // where the quarters meet
        ++checked;
        if (!pixelAt(frame.get(), x, y).near(quarters[dy > 0][dx > 0])) ++wrong;
      }
    EXPECT_GT(checked, 7000);
    EXPECT_EQ(wrong, 0);
  }
}

TEST(SdlRender, GlRendererDrawsTheSameScene) {
  SdlEngine sdl(100, 100, "gl");
  ASSERT_TRUE(sdl.started()) << sdl.error();
  auto rect = std::make_shared<Rect>(40, 40);
  rect->setPosition(50, 50);
  rect->setRotation(45);
  rect->setFill({0, 1, 0, 1});
  sdl.engine().stage().root()->insert(rect);
  auto frame = sdl.frame();
  ASSERT_TRUE(frame);
  EXPECT_TRUE(pixelAt(frame.get(), 50, 50).near(kGreen));
  EXPECT_TRUE(pixelAt(frame.get(), 50, 24).near(kGreen)) << "a corner turned to the top";
  EXPECT_TRUE(pixelAt(frame.get(), 31, 31).near(kBlack)) << "the unturned corner is empty";
}

}  // namespace
}  // namespace kiln
