// The sound probe reads a file through the MP3 decoder: any file gives its rate and length or
// a reason, and what it gives describes sound that can be played.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "input_file.h"
#include "kiln/audio/sound_file.h"
#include "max_len.h"

// The probe reads whatever file it is given; 1 MiB is over three times the app's longest sound.
FUZZ_MAX_LEN(1 << 20)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = fuzz::asFile(data, size, ".mp3");
  std::string error;
  auto probed = kiln::probeSound(path, &error);
  if (!probed) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  if (probed->rate <= 0 || probed->channels < 1 || probed->channels > 2 ||
      !std::isfinite(probed->durationMs) || probed->durationMs <= 0)
    __builtin_trap();
  return 0;
}
