// Pictures decoded straight into textures: the pixels and the format each kind of file gives, a
// JPEG drawn smaller decoded at the eighth of its size that covers the drawn size, and what is
// left to SDL_image (an interlaced PNG, a file of another kind) or fails (a broken file).
#include "kiln/backend/sdl/picture_decode.h"

#include <SDL_image.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sdl_fixture.h"

namespace kiln {
namespace {

using testing::SoftwareOutput;
using testing::writeJpeg;
using testing::writePng;

TEST(JpegEighths, IsTheSmallestEighthNotBelowTheShrink) {
  const std::pair<double, int> cases[] = {
      {1, 8},      {2, 8},    {0.875, 7}, {0.75, 6},         {0.7500001, 6},
      {0.7499, 6}, {0.74, 6}, {0.625, 5}, {0.6251, 6},       {0.125, 1},
      {0.1, 1},    {0, 1},    {-1, 1},    {std::nan(""), 8},
  };
  for (const auto& [shrink, eighths] : cases) EXPECT_EQ(jpegEighths(shrink), eighths) << shrink;
}

class PictureDecodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(output.renderer) << SDL_GetError();
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  // A PNG of w by h in one colour with alpha, its rows in seven passes.
  std::string writeInterlacedPng(const std::string& name, int w, int h) {
    std::string path = (folder / name).string();
    FILE* f = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_ADAM7,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_byte> pixels(static_cast<std::size_t>(w) * h * 4, 0x80);
    std::vector<png_bytep> rows;
    for (int y = 0; y < h; ++y) rows.push_back(pixels.data() + static_cast<std::size_t>(y) * w * 4);
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return path;
  }
  // The texture's pixels as ARGB, copied unblended onto the output's top left corner.
  Uint32 pixelAt(SDL_Texture* texture, int x, int y) {
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    int w = 0, h = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
    SDL_Rect all{0, 0, w, h};
    SDL_RenderCopy(output.renderer, texture, nullptr, &all);
    return output.pixels()[static_cast<std::size_t>(y) * output.surface->w + x];
  }
  static Uint32 format(SDL_Texture* texture) {
    Uint32 f = 0;
    SDL_QueryTexture(texture, &f, nullptr, nullptr, nullptr);
    return f;
  }

  SoftwareOutput output{64, 64};
  std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                 ("kiln-picture-decode-" + std::to_string(::getpid()));
};

TEST_F(PictureDecodeTest, APngGivesItsPixelsInTheFormatBlendedFastest) {
  struct Case {
    const char* what;
    Uint32 rgba;  // painted
    Uint32 format;
    Uint32 argb;  // read back
  } cases[] = {
      {"with alpha", 0x33669980u, SDL_PIXELFORMAT_ARGB8888, 0x80336699u},
      {"opaque, still with an alpha channel", 0x336699FFu, SDL_PIXELFORMAT_ARGB8888, 0xFF336699u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = writePng(folder, "p.png", 12, 10, [&](int, int) { return c.rgba; });
    std::string error;
    DecodedPicture d = decodePictureTexture(output.renderer, path, 0.5, &error);
    ASSERT_TRUE(d.texture) << error;
    EXPECT_EQ(format(d.texture), c.format);
    EXPECT_EQ(d.size.w, 12) << "a PNG is never decoded smaller";
    EXPECT_EQ(d.size.h, 10);
    EXPECT_FALSE(d.reduced);
    EXPECT_EQ(pixelAt(d.texture, 11, 9), c.argb);
    SDL_DestroyTexture(d.texture);
  }
}

TEST_F(PictureDecodeTest, AJpegIsDecodedAtTheEighthThatCoversItsDrawnSize) {
  struct Case {
    double shrink;
    int w, h;
    bool reduced;
  } cases[] = {
      {1, 48, 32, false},    // whole
      {0.75, 36, 24, true},  // a 3x copy on a screen of 2.25
      {0.7, 36, 24, true},   // between eighths: the larger
      {0.125, 6, 4, true},   // the smallest libjpeg makes
      {0.01, 6, 4, true},    // none smaller
      {1.5, 48, 32, false},  // never larger than the file
  };
  std::string path = writeJpeg(folder, "j.jpg", 48, 32, 0x3366CC);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shrink);
    std::string error;
    DecodedPicture d = decodePictureTexture(output.renderer, path, c.shrink, &error);
    ASSERT_TRUE(d.texture) << error;
    EXPECT_EQ(format(d.texture), static_cast<Uint32>(SDL_PIXELFORMAT_RGB888));
    EXPECT_EQ(d.size.w, c.w);
    EXPECT_EQ(d.size.h, c.h);
    EXPECT_EQ(d.reduced, c.reduced);
    const Uint32 p = pixelAt(d.texture, c.w - 1, c.h - 1);
    for (int shift : {16, 8, 0})
      EXPECT_NEAR(static_cast<int>((p >> shift) & 255), (0x3366CC >> shift) & 255, 3) << shift;
    SDL_DestroyTexture(d.texture);
  }
}

// At a size of its own, each output pixel mixes the nearest two source pixels each way: a
// picture half red, half blue keeps its halves, and its middle is a mix.
TEST_F(PictureDecodeTest, AtASizeOfItsOwnThePixelsAreResampledAsTheyCome) {
  auto halves = [](int x, int) { return x < 4 ? 0xFF0000FFu : 0x0000FFFFu; };
  std::string png = writePng(folder, "halves.png", 8, 6, halves);
  struct Case {
    IntSize size;
    int x;        // a pixel of the first row
    Uint32 argb;  // there
  } cases[] = {
      {{4, 3}, 0, 0xFFFF0000u},    // shrunk: red
      {{4, 3}, 3, 0xFF0000FFu},    // blue
      {{7, 5}, 3, 0xFF800080u},    // its middle column straddles the halves
      {{16, 12}, 0, 0xFFFF0000u},  // grown
      {{16, 12}, 15, 0xFF0000FFu},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size.w) + "x" + std::to_string(c.size.h));
    std::string error;
    DecodedPicture d = decodePictureTexture(output.renderer, png, 0, &error, c.size);
    ASSERT_TRUE(d.texture) << error;
    const bool fits = c.size.w <= 8 && c.size.h <= 6;
    EXPECT_EQ(d.size.w, fits ? c.size.w : 8) << "never larger than the file";
    EXPECT_EQ(d.reduced, fits);
    if (fits) {
      const Uint32 p = pixelAt(d.texture, c.x, 0);
      for (int shift : {24, 16, 8, 0})
        EXPECT_NEAR(static_cast<int>((p >> shift) & 255), (c.argb >> shift) & 255, 2) << shift;
    }
    SDL_DestroyTexture(d.texture);
  }
  // Not smaller than the share of the file it is held to (a picture popping in).
  {
    std::string error;
    DecodedPicture d = decodePictureTexture(output.renderer, png, 0.75, &error, {4, 3});
    ASSERT_TRUE(d.texture) << error;
    EXPECT_EQ(d.size.w, 8);
    SDL_DestroyTexture(d.texture);
  }
  // A JPEG at an eighth of its size, or between two.
  std::string jpeg = writeJpeg(folder, "j.jpg", 48, 32, 0x3366CC);
  for (IntSize size : {IntSize{36, 24}, IntSize{40, 30}}) {
    std::string error;
    DecodedPicture d = decodePictureTexture(output.renderer, jpeg, 0, &error, size);
    ASSERT_TRUE(d.texture) << error;
    EXPECT_EQ(d.size.w, size.w);
    EXPECT_EQ(d.size.h, size.h);
    const Uint32 p = pixelAt(d.texture, size.w - 1, size.h - 1);
    EXPECT_NEAR(static_cast<int>(p & 255), 0xCC, 3);
    SDL_DestroyTexture(d.texture);
  }
}

TEST_F(PictureDecodeTest, WhatItCannotDecodeIsLeftOrFailsWithItsReason) {
  std::string png = writePng(folder, "whole.png", 16, 16, [](int, int) { return 0x336699FFu; });
  std::string bytes;
  {
    std::ifstream in(png, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  auto write = [&](const std::string& name, const std::string& content) {
    std::string path = (folder / name).string();
    std::ofstream(path, std::ios::binary) << content;
    return path;
  };
  struct Case {
    const char* what;
    std::string path;
    bool fails;  // else left to SDL_image, with no error
  } cases[] = {
      {"an interlaced PNG", writeInterlacedPng("interlaced.png", 9, 9), false},
      {"a file of another kind", write("picture.bmp", "BM not a picture this reads"), false},
      {"a PNG cut short", write("short.png", bytes.substr(0, bytes.size() / 2)), true},
      {"a JPEG's start alone", write("short.jpg", "\xff\xd8\xff\xe0"), true},
      {"no file", (folder / "missing.png").string(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    DecodedPicture d = decodePictureTexture(output.renderer, c.path, 1, &error);
    EXPECT_EQ(d.texture, nullptr);
    EXPECT_EQ(!error.empty(), c.fails) << error;
  }
}

}  // namespace
}  // namespace kiln
