// Reads the pixel size of a PNG or JPEG file from its header, without decoding it, and checks a
// picture from outside before it is shown: no larger than a screen can show, and decodable.
#pragma once

#include <optional>
#include <string>

#include "kiln/sheet/frame_list.h"

namespace kiln {

// The largest side of a picture from outside: more than any screen shows, and a decoded picture
// of this size is 64 MiB. A small file can declare a picture of gigabytes.
constexpr int kMaxPictureSide = 4096;

std::optional<IntSize> probeImageSize(const std::string& path, std::string* error);

// The size of a PNG or JPEG file that is no wider nor higher than `maxSide` and decodes whole
// (one row at a time, so the check itself holds one row); nothing, with `error`, otherwise. The
// size is refused from the header alone, before any decoding.
std::optional<IntSize> checkImageFile(const std::string& path, std::string* error,
                                      int maxSide = kMaxPictureSide);

}  // namespace kiln
