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

// A new file beside `target`, named "TARGET.RANDOM" + suffix so that no one else has it (two
// processes writing one target each get their own): made exclusively, never through a link
// placed there, and removed when it goes unless committed. Every temporary file of kiln is one.
class TemporaryFile {
 public:
  // Makes the file; ok() is false, with `error`, when it cannot.
  TemporaryFile(const std::string& target, const std::string& suffix, std::string* error);
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  // Writes `text`, syncs and closes the file; false with `error` at the first step that fails.
  bool write(const std::string& text, std::string* error);
  // Closes the file unwritten, for a writer that fills it by its path.
  void close();
  // Renames the file over the target and syncs the folder. False with `error` when the rename
  // fails (the file is removed); true, with `error` set, when only the folder's sync failed.
  bool commit(std::string* error);

 private:
  std::string target_;
  std::string path_;  // "" once committed or removed
  int fd_ = -1;
};

// Removes the temporary files that processes killed while writing left beside `target` (only
// names TemporaryFile makes for that target and suffix); answers how many went.
std::size_t removeStrayTemporaries(const std::string& target, const std::string& suffix);

// Moves `path` to `wanted`, or, where something is there already, to the first free one of
// "wanted.2", "wanted.3" ...: nothing already there is replaced. The name used, or nothing
// with `error`.
std::optional<std::string> moveAside(const std::string& path, const std::string& wanted,
                                     std::string* error);

// Makes the folder (and its parents) where it is missing and checks that a file can be made in
// it; false with `error` saying why not.
bool checkWritableFolder(const std::string& path, std::string* error);

// Whether `path` is a folder that holds the regular file `marker` (a path inside it); false with
// `error` saying why not.
bool checkReadableFolder(const std::string& path, const std::string& marker, std::string* error);

// Replaces the file at `path` with `text`: a temporary file of a name of its own is made in the
// same folder (never through a link, never one that is there already), written, flushed and
// synced, renamed over the old file, and the folder synced. A crash, a kill or a full disk
// leaves the old file whole and no temporary file; on failure `error` says why.
bool replaceFile(const std::string& path, const std::string& text, std::string* error);

// The steps of replaceFile (and of every TemporaryFile; Rename also fails moveAside). Tests make
// one of them fail to see that nothing is lost.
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
