// The browser build measures MP3s from their frame headers (it has no mpg123): what it finds
// must be what mpg123 finds, and a file that is not a run of frames must not pass for one.
#include "kiln/platform/web/mp3_frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "kiln/audio/sound_file.h"
#include "kiln/platform/files.h"

namespace kiln {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> assetMp3s() {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(VEXMAP_ASSETS_DIR "/audio"))
    if (entry.path().extension() == ".mp3") found.push_back(entry.path().string());
  std::sort(found.begin(), found.end());
  return found;
}

std::string bytesOf(const std::string& path) {
  FileRead read = readFile(path, 32 << 20);
  EXPECT_TRUE(read.text) << read.error();
  return read.text.value_or("");
}

// mpg123 plays a file without its encoder's header frame, delay and padding: the walk leaves
// them out too, to the sample (a sample at 44.1 kHz is 0.023 ms).
constexpr double kSampleMs = 1000.0 / 44100;

TEST(Mp3Frames, MeasureTheAppsSoundsAsMpg123Does) {
  auto files = assetMp3s();
  ASSERT_GE(files.size(), 10u);
  for (const auto& file : files) {
    std::string why;
    auto decoded = probeSound(file, &why);
    ASSERT_TRUE(decoded) << file << ": " << why;
    auto walked = measureMp3Frames(bytesOf(file), &why);
    ASSERT_TRUE(walked) << file << ": " << why;
    EXPECT_NEAR(walked->durationMs, decoded->durationMs, kSampleMs) << file;
    EXPECT_EQ(walked->rate, decoded->rate) << file;
    EXPECT_EQ(walked->channels, decoded->channels) << file;
  }
}

// A tag in front, sync-like bytes in it included, is skipped, not counted; so is junk behind.
TEST(Mp3Frames, SkipTheTagAndJunkAroundTheFrames) {
  std::string sound = bytesOf(assetMp3s().front());
  std::string why;
  auto plain = measureMp3Frames(sound, &why);
  ASSERT_TRUE(plain) << why;
  const std::string fakeFrames(64, '\xFF');
  const std::size_t tagBody = fakeFrames.size();
  std::string tag = std::string("ID3\x03\x00\x00", 6) + '\0' + '\0' + '\0' +
                    static_cast<char>(tagBody) + fakeFrames;
  auto tagged = measureMp3Frames(tag + sound + "not a frame", &why);
  ASSERT_TRUE(tagged) << why;
  EXPECT_DOUBLE_EQ(tagged->durationMs, plain->durationMs);
}

// A file cut inside its last frame loses that frame, and only it.
TEST(Mp3Frames, LeaveOutACutLastFrame) {
  std::string sound = bytesOf(assetMp3s().front());
  std::string why;
  auto whole = measureMp3Frames(sound, &why);
  ASSERT_TRUE(whole) << why;
  auto cut = measureMp3Frames(sound.substr(0, sound.size() - 10), &why);
  ASSERT_TRUE(cut) << why;
  double frameMs = 1152 * 1000.0 / static_cast<double>(whole->rate);
  EXPECT_NEAR(whole->durationMs - cut->durationMs, frameMs, 1e-6);
}

TEST(Mp3Frames, RefuseWhatIsNoRunOfFrames) {
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"a header alone", std::string("\xFF\xFB\x90\x64", 4)},
      {"a tag alone", std::string("ID3\x03\x00\x00\x00\x00\x00\x00", 10)},
      {"text", "{\"nags\": []}"},
      {"sync bytes only", std::string(4096, '\xFF')},
  };
  for (const auto& [what, data] : cases) {
    std::string why;
    EXPECT_FALSE(measureMp3Frames(data, &why)) << what;
    EXPECT_EQ(why, "not an MP3 file") << what;
  }
}

}  // namespace
}  // namespace kiln
