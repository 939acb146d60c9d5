// Pictures from outside are checked before they are shown: a size no screen needs is refused
// from the header alone, and a file that does not decode whole is refused too.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../../support/files.h"
#include "../../support/picture_files.h"
#include "kiln/display/image_decode.h"
#include "kiln/display/image_probe.h"

namespace kiln {
namespace {

namespace fs = std::filesystem;

class ImageCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("kiln_image_check_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
           "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string file(const std::string& name) const { return (dir / name).string(); }
  std::string png(int w, int h) {
    std::string path = file("p" + std::to_string(w) + "x" + std::to_string(h) + ".png");
    testing::writePng(path, w, h);
    return testing::readFile(path);
  }

  fs::path dir;
};

TEST_F(ImageCheckTest, PicturesUpToTheLimitPassAndOnePixelMoreIsRefused) {
  struct Case {
    int w, h;
    bool ok;
  } cases[] = {{4096, 4096, true}, {4096, 1, true}, {4097, 1, false}, {1, 4097, false}};
  for (const auto& c : cases) {
    std::string path = file("limit.png");
    testing::writePng(path, c.w, c.h);
    std::string error;
    auto size = checkImageFile(path, &error);
    EXPECT_EQ(size.has_value(), c.ok) << c.w << "x" << c.h << ": " << error;
    if (c.ok) {
      EXPECT_EQ(size->w, c.w);
      EXPECT_EQ(size->h, c.h);
    } else {
      EXPECT_NE(error.find("larger than 4096x4096"), std::string::npos) << error;
    }
  }
}

// A file of a few hundred bytes may claim a picture of gigabytes: the header alone refuses it.
TEST_F(ImageCheckTest, AHugeSizeIsRefusedFromTheHeader) {
  for (unsigned side : {12000u, 30000u}) {
    std::string path = file("huge.png");
    testing::writeFile(path, testing::claimingSize(png(16, 16), side, side));
    ASSERT_TRUE(probeImageSize(path, nullptr));  // the header reads well
    std::string error;
    EXPECT_FALSE(checkImageFile(path, &error));
    EXPECT_NE(error.find("a picture of " + std::to_string(side) + "x" + std::to_string(side)),
              std::string::npos)
        << error;
  }
}

TEST_F(ImageCheckTest, AFileThatDoesNotDecodeWholeIsRefused) {
  const std::string good = png(64, 64);
  std::string jpegPath = file("good.jpg");
  testing::writeJpeg(jpegPath, 64, 64);
  const std::string jpeg = testing::readFile(jpegPath);
  std::string garbage(2000, '\0');
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>(i * 37 + 11);
  // The JPEG's headers end where its scan begins: garbage from there on.
  const std::size_t scan = jpeg.find("\xFF\xDA");
  ASSERT_NE(scan, std::string::npos);
  struct Case {
    const char* name;
    std::string bytes;
    bool ok;
  } cases[] = {
      {"good.png", good, true},
      {"good.jpg", jpeg, true},
      {"png header then garbage", good.substr(0, 33) + garbage, false},
      {"png cut short", good.substr(0, good.size() - 20), false},
      {"png with a changed byte of data",
       [&] {
         std::string b = good;
         b[b.size() - 20] ^= 0x55;
         return b;
       }(),
       false},
      {"jpeg headers then garbage", jpeg.substr(0, scan + 14) + garbage, false},
      {"jpeg cut short", jpeg.substr(0, jpeg.size() - 40), false},
  };
  for (const auto& c : cases) {
    std::string path = file("case.img");
    testing::writeFile(path, c.bytes);
    ASSERT_TRUE(probeImageSize(path, nullptr)) << c.name;  // every header reads well
    std::string error;
    EXPECT_EQ(checkImageFile(path, &error).has_value(), c.ok) << c.name << ": " << error;
    if (!c.ok) {
      EXPECT_NE(error.find("does not decode"), std::string::npos) << c.name << ": " << error;
    }
  }
}

// The check reads the file whole into memory, up to what a download may bring: a good picture
// padded to the limit passes, one byte more is refused unread.
TEST_F(ImageCheckTest, AFileUpToTheByteLimitIsReadAndOneByteMoreIsRefused) {
  const std::string good = png(16, 16);
  std::string jpegPath = file("good.jpg");
  testing::writeJpeg(jpegPath, 16, 16);
  const std::string jpeg = testing::readFile(jpegPath);
  for (const auto* picture : {&good, &jpeg}) {
    for (std::size_t size : {kMaxPictureFileBytes, kMaxPictureFileBytes + 1}) {
      std::string bytes = *picture;
      bytes.resize(size, '\0');  // after the picture's end: never read as part of it
      std::string path = file("padded.img");
      testing::writeFile(path, bytes);
      std::string error;
      const bool ok = size <= kMaxPictureFileBytes;
      EXPECT_EQ(checkImageFile(path, &error).has_value(), ok) << size << ": " << error;
      if (!ok) {
        EXPECT_NE(error.find("cannot be read: it is larger than 4194304 bytes"), std::string::npos)
            << error;
      }
    }
  }
}

}  // namespace
}  // namespace kiln
