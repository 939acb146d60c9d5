// A PNG file that holds only its header: enough for the headless backend, which reads an
// image's size and never decodes it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace kiln::testing {

inline void writePngHeader(const std::filesystem::path& path, std::uint32_t w, std::uint32_t h) {
  std::filesystem::create_directories(path.parent_path());
  std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (std::uint32_t v : {w, h})
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>(v >> shift));
  bytes.append("\x08\x06\0\0\0", 5);
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace kiln::testing
