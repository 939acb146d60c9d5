// Decoding a whole PNG or JPEG file, row by row, only to learn whether it decodes: a picture
// whose data is broken fails here as it would when drawn.
#pragma once

#include <string>

namespace kiln {

bool decodesPng(const std::string& path, std::string* error);
bool decodesJpeg(const std::string& path, std::string* error);

}  // namespace kiln
