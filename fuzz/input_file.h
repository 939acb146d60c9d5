// Readers that take a path get the fuzzer's input through a file of their own, made once per
// process, rewritten for each input and removed at exit.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace fuzz {

struct InputFile {
  explicit InputFile(const std::string& suffix) {
    path = (std::filesystem::temp_directory_path() / "vexmap-fuzz-XXXXXX").string() + suffix;
    int fd = mkstemps(path.data(), static_cast<int>(suffix.size()));
    if (fd < 0) std::abort();
    close(fd);
  }
  ~InputFile() {
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
  std::string path;
};

// Writes the input to the file and answers its path.
inline const std::string& asFile(const std::uint8_t* data, std::size_t size, const char* suffix) {
  static const InputFile file(suffix);
  std::ofstream out(file.path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  if (!out) std::abort();
  return file.path;
}

}  // namespace fuzz
