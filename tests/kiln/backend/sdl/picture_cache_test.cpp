// The renderer's decoded pictures within their budget: kept up to it, the picture drawn longest
// ago dropped one past it, a picture still drawn (or drawn a moment ago) never, and a dropped
// one decoded again when it is drawn again.
#include "kiln/backend/sdl/picture_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kiln/backend/sdl/scene_renderer.h"
#include "kiln/display/group.h"
#include "kiln/display/image.h"
#include "kiln/display/shapes.h"
#include "sdl_fixture.h"

namespace kiln {
namespace {

using testing::SdlEngine;
using testing::writePng;

constexpr int kSide = 10;
constexpr std::size_t kPictureBytes = kSide * kSide * 4;
constexpr std::uint64_t kIdle = PictureCache::kIdleFrames;

class PictureCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(surface) << SDL_GetError();
    ASSERT_TRUE(renderer) << SDL_GetError();
    std::filesystem::create_directories(folder);
    for (const char* name : {"a", "b", "c", "d"})
      paths.push_back(writePng(folder, std::string(name) + ".png", kSide, kSide,
                               [](int, int) { return 0x336699FFu; }));
  }
  void TearDown() override {
    cache.reset();
    if (renderer) SDL_DestroyRenderer(renderer);
    if (surface) SDL_FreeSurface(surface);
    std::filesystem::remove_all(folder);
  }
  // A cache that holds `pictures` of the test's pictures at most.
  PictureCache& make(std::size_t pictures) {
    cache = std::make_unique<PictureCache>(
        renderer, [this](SDL_Texture* t) { dropped.push_back(t); }, pictures * kPictureBytes);
    return *cache;
  }

  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("kiln-picture-cache-" + std::to_string(::getpid()));
  std::vector<std::string> paths;  // a, b, c, d
  std::unique_ptr<PictureCache> cache;
  std::vector<SDL_Texture*> dropped;
};

// Drawn in turn a, b, c (then d), each in a frame of its own; trimmed long after.
TEST_F(PictureCacheTest, UpToItsBudgetEveryPictureStaysAndOnePastItTheOldestGoes) {
  struct Case {
    const char* what;
    std::size_t drawn;                   // of a, b, c, d
    std::vector<std::size_t> keptAfter;  // indices still held after the trim
  } cases[] = {
      {"at the budget", 3, {0, 1, 2}},
      {"one past it", 4, {1, 2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PictureCache& pictures = make(3);
    dropped.clear();
    std::vector<SDL_Texture*> textures;
    for (std::size_t i = 0; i < c.drawn; ++i)
      textures.push_back(pictures.get(paths[i], i + 1).texture);
    EXPECT_EQ(pictures.bytes(), c.drawn * kPictureBytes);
    pictures.trim(c.drawn + kIdle + 1);
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < c.drawn; ++i)
      if (pictures.holds(paths[i])) kept.push_back(i);
    EXPECT_EQ(kept, c.keptAfter);
    EXPECT_LE(pictures.bytes(), pictures.budget());
    if (c.drawn > 3) {
      EXPECT_EQ(dropped, std::vector<SDL_Texture*>{textures[0]});  // told before it went
    }
  }
}

TEST_F(PictureCacheTest, APictureDrawnInTheLastFramesIsKeptHoweverFarOverTheBudget) {
  PictureCache& pictures = make(1);
  const std::uint64_t last = 100;
  // a and b in every frame, c last drawn just within the idle frames, d just past them.
  for (std::uint64_t frame = 1; frame <= last; ++frame) {
    pictures.get(paths[0], frame);
    pictures.get(paths[1], frame);
    if (frame <= last - kIdle) pictures.get(paths[2], frame);
    if (frame < last - kIdle) pictures.get(paths[3], frame);
    pictures.trim(frame);
  }
  EXPECT_TRUE(pictures.holds(paths[0]));
  EXPECT_TRUE(pictures.holds(paths[1]));
  EXPECT_TRUE(pictures.holds(paths[2]));
  EXPECT_FALSE(pictures.holds(paths[3]));
  EXPECT_EQ(pictures.bytes(), 3 * kPictureBytes);  // over: what is drawn is never dropped
}

TEST_F(PictureCacheTest, ADroppedPictureIsDecodedAgainWhenItIsDrawnAgain) {
  PictureCache& pictures = make(1);
  pictures.get(paths[0], 1);
  pictures.get(paths[1], 1 + kIdle + 1);
  pictures.trim(1 + kIdle + 1);
  ASSERT_FALSE(pictures.holds(paths[0]));
  const PictureCache::Entry& again = pictures.get(paths[0], 1 + kIdle + 2);
  ASSERT_TRUE(again.texture);
  EXPECT_EQ(again.size.w, kSide);
  EXPECT_EQ(again.size.h, kSide);
  EXPECT_EQ(pictures.count(), 2u);
  EXPECT_EQ(pictures.bytes(), 2 * kPictureBytes);
}

// A 3x JPEG on a screen of 2.25 pixels per content unit: drawn whole it is decoded at 6/8 of
// its pixels; a sheet's frames, cut in the file's pixels, need the whole decode beside it.
TEST_F(PictureCacheTest, AJpegDrawnWholeIsDecodedAtTheScreensPixelsAndItsFramesWhole) {
  const std::string jpeg = testing::writeJpeg(folder, "bg@3x.jpg", 40, 24, 0x3366CC);
  struct Case {
    const char* what;
    std::vector<PictureCache::Use> uses;  // in turn, each in a frame of its own
    std::vector<int> widths;              // of the textures they get
    std::size_t count;
  } cases[] = {
      {"whole", {PictureCache::Use::Whole}, {30}, 1},
      {"whole, then as frames", {PictureCache::Use::Whole, PictureCache::Use::Frames}, {30, 40}, 2},
      {"as frames, then whole: the whole decode serves",
       {PictureCache::Use::Frames, PictureCache::Use::Whole},
       {40, 40},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PictureCache& pictures = make(4);
    pictures.setContentScale(2.25);
    dropped.clear();
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < c.uses.size(); ++i) {
      const PictureCache::Entry& e = pictures.get(jpeg, i + 1, c.uses[i]);
      ASSERT_TRUE(e.texture);
      EXPECT_EQ(e.size.w, c.widths[i]);
      if (i == 0 || c.count > 1) bytes += static_cast<std::size_t>(e.size.w) * e.size.h * 4;
    }
    EXPECT_EQ(pictures.count(), c.count);
    EXPECT_EQ(pictures.bytes(), bytes);
    pictures.forget(jpeg);
    EXPECT_EQ(pictures.count(), 0u) << "a file written again leaves no decode of it";
    EXPECT_EQ(dropped.size(), c.count);
  }
  // At the file's own scale nothing is smaller: one decode serves both.
  PictureCache& pictures = make(4);
  pictures.setContentScale(3);
  EXPECT_EQ(pictures.get(jpeg, 1, PictureCache::Use::Whole).size.w, 40);
  EXPECT_EQ(pictures.get(jpeg, 2, PictureCache::Use::Frames).size.w, 40);
  EXPECT_EQ(pictures.count(), 1u);
}

// A picture drawn whole at a size of its own: decoded again at it once drawn so for
// kRefitFrames frames in a row, never while that is not settled, nor for a sheet's frames,
// and never larger than its file.
TEST_F(PictureCacheTest, APictureDrawnWholeAtOneSizeIsDecodedAgainAtThatSize) {
  using Use = PictureCache::Use;
  const std::string jpeg = testing::writeJpeg(folder, "bg@3x.jpg", 40, 24, 0x3366CC);
  const int k = PictureCache::kRefitFrames;
  struct Case {
    const char* what;
    double scale;                // the screen's: 1.5 decodes the 3x file at 20 x 12 first
    int frames;                  // drawn in frames 1 ... frames
    std::vector<IntSize> drawn;  // at these sizes in each
    bool sheet;                  // its frames cut from it too
    int widthAfter;              // in the frame after
  } cases[] = {
      {"one frame short", 3, k - 1, {{30, 18}}, false, 40},
      {"at the limit", 3, k, {{30, 18}}, false, 30},
      {"at two sizes in each frame", 3, k + 1, {{30, 18}, {20, 12}}, false, 40},
      {"with a sheet's frames cut from it", 3, k, {{30, 18}}, true, 40},
      {"larger than its file: at the file's pixels", 1.5, k, {{80, 48}}, false, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PictureCache& pictures = make(16);
    pictures.setContentScale(c.scale);
    dropped.clear();
    SDL_Texture* first = nullptr;
    int firstWidth = 0;
    for (int f = 1; f <= c.frames; ++f) {
      const PictureCache::Entry& e = pictures.get(jpeg, f, Use::Whole);
      if (c.sheet) pictures.get(jpeg, f, Use::Frames);
      if (f == 1) first = e.texture, firstWidth = e.size.w;
      for (IntSize size : c.drawn) pictures.drawnAt(jpeg, size, f);
    }
    const PictureCache::Entry& after = pictures.get(jpeg, c.frames + 1, Use::Whole);
    ASSERT_TRUE(after.texture);
    EXPECT_EQ(after.size.w, c.widthAfter);
    // (The new texture may take the old one's address.)
    const bool refitted = after.size.w != firstWidth;
    EXPECT_EQ(dropped, refitted ? std::vector<SDL_Texture*>{first} : std::vector<SDL_Texture*>{})
        << "the texture it replaces goes first";
    if (!c.sheet) {
      EXPECT_EQ(pictures.count(), 1u);
      EXPECT_EQ(pictures.bytes(), static_cast<std::size_t>(after.size.w) * after.size.h * 4);
    }
  }
}

// Not drawn yet, a picture is decoded at the size it is first drawn at where that is larger
// than the screen's pixels (20 x 12 of a 3x file of 40 x 24 on a screen of 1.5), prepared or
// not; first drawn smaller (popping in), at the screen's, until it settles.
TEST_F(PictureCacheTest, APictureIsDecodedAtTheSizeItIsFirstDrawnAtIfLarger) {
  using Use = PictureCache::Use;
  const std::string jpeg = testing::writeJpeg(folder, "bg@3x.jpg", 40, 24, 0x3366CC);
  struct Case {
    const char* what;
    bool prepared;
    IntSize drawn;
    int width;
  } cases[] = {
      {"larger", false, {30, 18}, 30},
      {"larger, prepared", true, {30, 18}, 30},
      {"larger than the file", false, {80, 48}, 40},
      {"smaller", false, {10, 6}, 20},
      {"smaller, prepared", true, {10, 6}, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PictureCache& pictures = make(16);
    pictures.setContentScale(1.5);
    if (c.prepared) {
      EXPECT_EQ(pictures.get(jpeg, 1, Use::Whole).size.w, 20);
    }
    EXPECT_EQ(pictures.get(jpeg, 2, Use::Whole, c.drawn).size.w, c.width);
    EXPECT_EQ(pictures.count(), 1u);
  }
  // Drawn before, it keeps its size in a frame that draws it at another.
  PictureCache& pictures = make(16);
  pictures.setContentScale(1.5);
  pictures.get(jpeg, 1, Use::Whole, {30, 18});
  pictures.drawnAt(jpeg, {30, 18}, 1);
  EXPECT_EQ(pictures.get(jpeg, 2, Use::Whole, {36, 21}).size.w, 30);
}

TEST_F(PictureCacheTest, AFileWrittenAgainIsForgottenAndAFileThatCannotBeDrawnCostsNothing) {
  PictureCache& pictures = make(4);
  SDL_Texture* first = pictures.get(paths[0], 1).texture;
  pictures.forget(paths[0]);
  EXPECT_EQ(dropped, std::vector<SDL_Texture*>{first});
  EXPECT_EQ(pictures.bytes(), 0u);
  const PictureCache::Entry& none = pictures.get((folder / "nowhere.png").string(), 2);
  EXPECT_EQ(none.texture, nullptr);
  EXPECT_EQ(pictures.bytes(), 0u);
  EXPECT_EQ(pictures.count(), 1u);  // kept empty: not read again every frame
}

// The renderer's own cache: four pictures of half its budget each, three of them on a screen
// that goes. A while later only what the budget holds is left, the picture still shown among
// it; a picture let go shows again when it is put back.
TEST(ScenePictures, PicturesOfAScreenThatIsGoneAreLetGoOnceOverTheBudgetButNotTheOneShown) {
  SdlEngine sdl(64, 64);
  ASSERT_TRUE(sdl.started()) << sdl.error();
  // 4 bytes a pixel: 1024 x 512 is 2 MiB, half of the 4 MiB budget.
  static_assert(PictureCache::kBudgetBytes == 2u * 1024 * 512 * 4);
  const std::string first =
      writePng(sdl.folder(), "p0.png", 1024, 512, [](int, int) { return 0x20A040FFu; });
  std::vector<std::shared_ptr<Image>> images;
  auto root = sdl.engine().stage().root();
  for (int i = 0; i < 4; ++i) {
    const std::string name = "p" + std::to_string(i) + ".png";
    if (i > 0) std::filesystem::copy_file(first, sdl.folder() / name);
    images.push_back(std::make_shared<Image>(loadPicture(name)));
    images.back()->setReferencePoint(ReferencePoint::TopLeft);
    images.back()->setPosition(0, 0);
    root->insert(images.back());
  }
  const SceneRenderer& scene = *sdl.backend().sceneRenderer();
  ASSERT_TRUE(sdl.frame());
  EXPECT_EQ(scene.textureCount(), 4u) << "what a frame draws stays, however far over";
  for (int i = 0; i < 3; ++i) images[static_cast<std::size_t>(i)]->removeSelf();
  // Frames go on (something moves), past the frames a picture counts as drawn a moment ago.
  auto dot = std::make_shared<Rect>(2, 2);
  root->insert(dot);
  for (std::uint64_t f = 0; f <= PictureCache::kIdleFrames + 1; ++f) {
    dot->setPosition(static_cast<double>(f % 32), 8);
    ASSERT_TRUE(sdl.frame());
  }
  EXPECT_EQ(scene.textureCount(), 2u);
  EXPECT_TRUE(scene.pictures().holds(images[3]->picture()->path));
  EXPECT_LE(scene.pictures().bytes(), PictureCache::kBudgetBytes);
  for (int i = 0; i < 3; ++i) root->insert(images[static_cast<std::size_t>(i)]);
  images[3]->removeSelf();
  auto frame = sdl.frame();
  ASSERT_TRUE(frame);
  EXPECT_TRUE(testing::pixelAt(frame.get(), 32, 32).near({0x20, 0xA0, 0x40}));
  EXPECT_EQ(scene.textureCount(), 4u) << "decoded again to be shown";
}

// A turn as a background does it: the picture turned away from is let go and hidden, the
// other decoded and shown, all in the turn's handler. The first frame after it shows the new
// picture whole, and the one let go is no longer held.
TEST(ScenePictures, AfterATurnThatLetsOnePictureGoTheFirstFrameShowsTheOther) {
  SdlEngine sdl(40, 40);
  ASSERT_TRUE(sdl.started()) << sdl.error();
  writePng(sdl.folder(), "p.png", 40, 40, [](int, int) { return 0xFF0000FFu; });
  writePng(sdl.folder(), "l.png", 40, 40, [](int, int) { return 0x0000FFFFu; });
  auto root = sdl.engine().stage().root();
  auto portrait = std::make_shared<Image>(loadPicture("p.png", nullptr, /*prepare=*/false));
  auto landscape = std::make_shared<Image>(loadPicture("l.png", nullptr, /*prepare=*/false));
  for (const auto& image : {portrait, landscape}) {
    image->setReferencePoint(ReferencePoint::TopLeft);
    image->setPosition(0, 0);
    root->insert(image);
  }
  landscape->setVisible(false);
  preparePicture(portrait->picture());
  const SceneRenderer& scene = *sdl.backend().sceneRenderer();
  auto frame = sdl.frame();
  ASSERT_TRUE(frame);
  EXPECT_TRUE(testing::pixelAt(frame.get(), 20, 20).near({255, 0, 0}));
  EXPECT_EQ(scene.textureCount(), 1u) << "the hidden picture is not decoded";

  portrait->setVisible(false);
  releasePicture(portrait->picture());
  preparePicture(landscape->picture());
  landscape->setVisible(true);
  EXPECT_FALSE(scene.pictures().holds(portrait->picture()->path));
  EXPECT_TRUE(scene.pictures().holds(landscape->picture()->path)) << "decoded in the handler";
  frame = sdl.frame();
  ASSERT_TRUE(frame);
  for (auto [x, y] : {std::pair{0, 0}, {39, 0}, {20, 20}, {0, 39}, {39, 39}})
    EXPECT_TRUE(testing::pixelAt(frame.get(), x, y).near({0, 0, 255})) << x << "," << y;
}

}  // namespace
}  // namespace kiln
