// Measuring an MP3 in a browser, where there is no mpg123: from its frame headers.
#include "kiln/audio/sound_file.h"
#include "kiln/platform/files.h"
#include "kiln/platform/web/mp3_frames.h"

namespace kiln {
namespace {

constexpr std::size_t kMaxSoundBytes = 32 << 20;

}  // namespace

std::optional<SoundInfo> probeSound(const std::string& path, std::string* error) {
  FileRead read = readFile(path, kMaxSoundBytes);
  if (!read.found || !read.text) {
    if (error) *error = read.found ? read.reason : "no such file";
    return std::nullopt;
  }
  return measureMp3Frames(*read.text, error);
}

}  // namespace kiln
