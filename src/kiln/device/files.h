// Reading and writing whole files: reading only what is a file of a sane size, writing so that
// nothing is lost when a write fails half-way.
#pragma once

#include <cerrno>
#include <cstddef>
#include <optional>
#include <string>

namespace kiln {

// What reading a whole file found.
struct FileRead {
  std::string path;
  bool found = false;               // something is at the path
  std::optional<std::string> text;  // the bytes, when it is a file that could be read
  std::string reason;               // when there is no text: why

  // "cannot read PATH: REASON"
  std::string error() const { return "cannot read " + path + ": " + reason; }
};

// Reads a whole regular file of at most `maxBytes`. A folder, a FIFO or a device is refused
// without waiting on it or reading it, and so is a larger file.
FileRead readFile(const std::string& path, std::size_t maxBytes);

// Replaces the file at `path` with `text`: a temporary file of a name of its own is made in the
// same folder (never through a link, never one that is there already), written, flushed and
// synced, renamed over the old file, and the folder synced. A crash, a kill or a full disk
// leaves the old file whole and no temporary file; on failure `error` says why.
bool replaceFile(const std::string& path, const std::string& text, std::string* error);

// The steps of replaceFile. Tests make one of them fail to see that nothing is lost.
enum class ReplaceStep { Create, Write, Sync, Rename };
// Makes every later replaceFile fail at `step` with the error number `errorNumber`, until it is
// called with nothing.
void failReplaceFileAt(std::optional<ReplaceStep> step, int errorNumber = EIO);
// The same for as long as it lives.
class ReplaceFileFault {
 public:
  explicit ReplaceFileFault(ReplaceStep step, int errorNumber = EIO) {
    failReplaceFileAt(step, errorNumber);
  }
  ~ReplaceFileFault() { failReplaceFileAt(std::nullopt); }
  ReplaceFileFault(const ReplaceFileFault&) = delete;
  ReplaceFileFault& operator=(const ReplaceFileFault&) = delete;
};

}  // namespace kiln
