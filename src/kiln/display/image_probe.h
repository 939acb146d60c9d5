// Reads the pixel size of a PNG or JPEG file from its header, without decoding it.
#pragma once

#include <optional>
#include <string>

#include "kiln/sheet/frame_list.h"

namespace kiln {

std::optional<IntSize> probeImageSize(const std::string& path, std::string* error);

}  // namespace kiln
