// The image probe reads a file's header: any file gives a size or a reason. A size is only
// ever read from a PNG or JPEG header, and it is within what those headers can hold.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "input_file.h"
#include "kiln/display/image_probe.h"
#include "kiln/net/download.h"
#include "max_len.h"

// The largest picture read is a downloaded one (the app's own are far smaller).
FUZZ_MAX_LEN(kiln::ImageDownloader::kMaxImageBytes)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = fuzz::asFile(data, size, ".img");
  std::string error;
  auto probed = kiln::probeImageSize(path, &error);
  if (!probed) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  static const std::uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  bool isPng = size >= 8 && std::memcmp(data, png, 8) == 0;
  bool isJpeg = size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
  int most = isPng ? 1 << 16 : 0xFFFF;
  if (!isPng && !isJpeg) __builtin_trap();
  if (probed->w < 1 || probed->h < 1 || probed->w > most || probed->h > most) __builtin_trap();
  return 0;
}
