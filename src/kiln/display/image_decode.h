// Decoding a whole PNG or JPEG file, row by row, only to learn whether it decodes: a picture
// whose data is broken fails here as it would when drawn.
#pragma once

#include <cstddef>
#include <string>

namespace kiln {

// The largest picture file these read (as large as a picture downloaded may be); a larger one
// is refused unread.
constexpr std::size_t kMaxPictureFileBytes = 4u << 20;

bool decodesPng(const std::string& path, std::string* error);
bool decodesJpeg(const std::string& path, std::string* error);

}  // namespace kiln
