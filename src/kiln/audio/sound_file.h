// Reads what a sound file is without playing it: whether it decodes, its rate and duration.
#pragma once

#include <optional>
#include <string>

namespace kiln {

struct SoundInfo {
  double durationMs = 0;
  long rate = 0;
  int channels = 0;
};

// MP3 files (the app's format); nothing, with `error`, when the file cannot be decoded.
std::optional<SoundInfo> probeSound(const std::string& path, std::string* error);

}  // namespace kiln
