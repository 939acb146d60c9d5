// Writing files so that nothing is lost when a write fails half-way.
#pragma once

#include <string>

namespace kiln {

// Replaces the file at `path` with `text`: a temporary file in the same folder is written,
// flushed and synced, renamed over the old file, and the folder synced. A crash, a kill or a
// full disk leaves the old file whole; on failure `error` says why.
bool replaceFile(const std::string& path, const std::string& text, std::string* error);

}  // namespace kiln
