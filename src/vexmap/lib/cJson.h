// cJson: reads the app's JSON files into values and writes values to JSON files.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "kiln/core/value.h"

namespace vexmap {

class cJson {
 public:
  // The resource folder (shipped, read-only files) or the documents folder (the app's own).
  enum class Folder { Resources, Documents };

  // The largest file read: far more than any file the app ships or writes.
  static constexpr std::size_t maxBytes = 16 << 20;

  // What reading a file found: whether something is at the path, whether it could be read
  // (a regular file of at most the size given) and, if so, the decoded value or why the text
  // is not JSON. A file whose JSON is `null` decodes to nothing. `error` names the path.
  struct FileRead {
    std::string path;
    bool found = false;
    bool readable = false;
    std::optional<kiln::Value> value;
    std::string error;
  };

  // Reads and decodes a file. Nothing when there is no file or it cannot be read; a file that
  // does not decode throws "cJson: check for syntax errors in: file " with the path once the
  // debug log exists, and answers nothing before.
  static std::optional<kiln::Value> loadJson(const std::string& fileName,
                                             Folder folder = Folder::Resources);
  // Encodes and writes a value, replacing the file atomically; raises
  // "couldnt write file " followed by the file name when it cannot, and the old file stays.
  static void writeJson(const kiln::Value& value, const std::string& fileName,
                        Folder folder = Folder::Documents);

  // The path of a file in a folder; nothing when the folder is not available.
  static std::optional<std::string> pathIn(Folder folder, const std::string& fileName);
  // Reads a file without any message or error.
  static FileRead readJson(const std::string& path, std::size_t maxBytes = cJson::maxBytes);
};

}  // namespace vexmap
