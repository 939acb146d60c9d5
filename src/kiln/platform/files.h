// Files and folders, the platform's side: reading a whole file of a sane size, replacing one so
// that nothing is lost when a write fails half-way, appending to a log, renaming, listing, the
// person's folders and the environment. Each platform implements it in a folder of its own
// (platform/desktop for POSIX); the test seam that makes a step fail or records the steps is in
// files_seam.h.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kiln/platform/files_seam.h"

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

// Replaces the file at `path` with `text`: a temporary file of a name of its own is made in the
// same folder (never through a link, never one that is there already), written, synced and
// closed, renamed over the old file, and the folder synced. A crash, a kill or a full disk
// leaves the old file whole and no temporary file; on failure `error` says why.
bool replaceFile(const std::string& path, const std::string& text, std::string* error);

// Removes the temporary files that processes killed while writing left beside `target` (only
// names TemporaryFile makes for that target and suffix); answers how many went.
std::size_t removeStrayTemporaries(const std::string& target, const std::string& suffix);

// Moves `path` to `wanted`, or, where something is there already, to the first free one of
// "wanted.2", "wanted.3" ...: nothing already there is replaced. The name used, or nothing
// with `error`.
std::optional<std::string> moveAside(const std::string& path, const std::string& wanted,
                                     std::string* error);

// A regular file of at most `maxBytes` read from its start, a piece at a time: a file read as
// it is used (a script), which need not be held whole. A folder, a FIFO or a device is refused
// without waiting on it or reading it, and so is a larger file.
class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // False with `error` (the system's reason, or why the file is refused).
  bool open(const std::string& path, std::size_t maxBytes, std::string* error);
  // Up to `size` bytes into `out`: how many were read; 0 at the end and when a read fails
  // (readError then says why).
  std::size_t read(char* out, std::size_t size);
  const std::string& readError() const { return readError_; }

 private:
  int fd_ = -1;
  std::string readError_;
};

// A file written from its end on, or from empty: a log, a journal, a trace, a download. Each
// write goes to the file whole before it returns (nothing is buffered), so a line written is a
// line kept when the process dies next.
class OutputFile {
 public:
  enum class Mode { Append, Truncate };
  OutputFile() = default;
  ~OutputFile();
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Opens (making it where it is missing); false with `error` (the system's reason alone).
  bool open(const std::string& path, Mode mode, std::string* error);
  bool isOpen() const { return fd_ >= 0; }
  // False with `error` (the system's reason) when not all of it reached the file.
  bool write(const char* data, std::size_t size, std::string* error);
  bool write(const std::string& text, std::string* error) {
    return write(text.data(), text.size(), error);
  }
  // False with `error` when the close reported a failure of an earlier write.
  bool close(std::string* error = nullptr);

 private:
  int fd_ = -1;
};

// Renames `from` over `to` (replacing what is there); false with `error` saying why.
bool renameFile(const std::string& from, const std::string& to, std::string* error);
// Removes a file (a link itself, never what it points to); false with `error` saying why.
bool removeFile(const std::string& path, std::string* error);
// Whether anything is at `path`, a dangling link included.
bool pathExists(const std::string& path);
// The names in a folder, sorted; nothing when it cannot be listed.
std::vector<std::string> listFolder(const std::string& path);

// Creates a folder and its parents; false with `error` when it cannot.
bool makeFolders(const std::string& path, std::string* error);

// Makes the folder (and its parents) where it is missing and checks that a file can be made in
// it; false with `error` saying why not.
bool checkWritableFolder(const std::string& path, std::string* error);

// Whether `path` is a folder that holds the regular file `marker` (a path inside it); false with
// `error` saying why not.
bool checkReadableFolder(const std::string& path, const std::string& marker, std::string* error);

// The running program's own file; "" when the platform cannot say.
std::string executablePath();

// An environment variable; nothing when it is not set.
std::optional<std::string> environmentVariable(const std::string& name);
// Where environment variables are read from: the process's own, or a test's table.
using Environment = std::function<std::optional<std::string>(const std::string& name)>;

// The person's own folders, as the desktop's base directories name them.
enum class UserFolder {
  Data,   // $XDG_DATA_HOME, else $HOME/.local/share
  State,  // $XDG_STATE_HOME, else $HOME/.local/state
};
// The folder `app` keeps its files of that kind in, made or not: "BASE/app". A base variable
// that is unset, empty or not an absolute path counts as unset; without HOME either (unset or
// empty), the folder is in the temporary folder ($TMPDIR where absolute, else /tmp).
std::string userFolderPath(UserFolder which, const std::string& app,
                           const Environment& environment = environmentVariable);

// What the machine says it is.
struct DeviceFacts {
  std::string system;   // "Linux"
  std::string release;  // the kernel's release
  std::string machine;  // the hardware class, e.g. "x86_64"
};
// Nothing when the platform cannot say.
std::optional<DeviceFacts> deviceFacts();

}  // namespace kiln
