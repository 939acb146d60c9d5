// Files and folders on POSIX: the desktop's implementation of kiln/platform/files.h.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string_view>
#include <system_error>

#include "kiln/platform/files.h"

namespace kiln {
namespace {

namespace fs = std::filesystem;

// Reads errno as it stands, so it must run before any later call that could change it. That is why
// the failure paths of fillTemporary build their message first and close the descriptor after.
std::string errnoText(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

// Sole owner of a descriptor: copying is barred because two owners would close the same number
// twice, and by then the number might belong to another file.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now, answering whether the close worked.
  bool close() {
    // The member is emptied before the call, so the destructor has nothing left to close, whatever
    // the answer.
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

std::string tooLarge(std::size_t maxBytes) {
  return "it is larger than " + std::to_string(maxBytes) + " bytes";
}

// Whether `fd` is a regular file of at most `maxBytes`; else why not.
std::string refusal(int fd, std::size_t maxBytes) {
  // Asks the open descriptor, not the path, so the answer concerns the very file the caller goes
  // on to read, even if the path is renamed meanwhile.
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return "it is a folder";
  if (!S_ISREG(st.st_mode)) return "it is not a regular file";
  // The limit itself is allowed: with maxBytes 10 a file of 10 bytes passes and one of 11 is
  // refused.
  if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) return tooLarge(maxBytes);
  return "";
}

// Writes all of it, however many calls that takes; false with errno. The steps of a replace
// (a temporary file at `seamPath`) go through the test seam; an output file's do not.
bool writeAll(int fd, const char* p, std::size_t left, const std::string* seamPath) {
  // A short write just goes round again: of 10 bytes, if the first call takes 4, p moves by 4 and
  // 6 are left. With nothing to write the loop is skipped, so an empty text succeeds without a
  // Write step at the seam.
  while (left > 0) {
    if (seamPath && fileStepFails(ReplaceStep::Write, *seamPath)) return false;
    ssize_t n = ::write(fd, p, left);
    // An interrupted call wrote nothing, so the same bytes are offered again; at the seam this
    // counts as one more Write step.
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = EIO;  // nothing written, and no reason given: not a full write
    if (n <= 0) return false;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// A rename changes the folder, not the file, so syncing the file alone would not make the new name
// last through a power cut.
bool syncFolder(const fs::path& folder) {
  // The parent of a bare name such as "log.txt" is an empty path, which cannot be opened; it
  // stands for the current folder.
  const std::string name = folder.empty() ? "." : folder.string();
  if (fileStepFails(ReplaceStep::SyncFolder, name)) return false;
  int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot sync a folder
  ::close(fd);
  return ok;
}

// Shared by randomSuffix and isRandomPart: both must agree on length and alphabet, or
// removeStrayTemporaries would stop recognising the names made here.
constexpr std::size_t kSuffixLength = 8;

std::string randomSuffix() {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  // One generator for each thread, so threads making names at once need no lock.
  thread_local std::mt19937_64 random{std::random_device{}()};
  // Both bounds are inclusive and sizeof counts the closing zero: 26 letters and 10 digits make
  // 37, so the last index is 35, the '9'.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kChars - 2);
  std::string out(kSuffixLength, ' ');
  for (auto& c : out) c = kChars[pick(random)];
  return out;
}

// For target "logs/a.txt" and suffix ".tmp" this gives a name like "a.txt.k3x9q0ab.tmp", without
// the folder. The caller puts it in the target's own folder, because a rename cannot cross file
// systems.
std::string temporaryName(const fs::path& target, const std::string& randomPart,
                          const std::string& suffix) {
  return target.filename().string() + '.' + randomPart + suffix;
}

// Makes a new file beside `target` that no one else has: exclusive, and never through a link
// someone placed there. -1 with errno when it cannot.
int createTemporary(const fs::path& target, const std::string& suffix, fs::path* temp) {
  // Only a name already taken earns another try, with fresh random characters; any other failure
  // returns at once. After 64 taken names errno is still EEXIST from the last open.
  for (int attempt = 0; attempt < 64; ++attempt) {
    *temp = target.parent_path() / temporaryName(target, randomSuffix(), suffix);
    if (fileStepFails(ReplaceStep::Create, temp->string())) return -1;
    // O_EXCL makes the check for an existing name and the creation one step, so two processes
    // cannot both get the same file.
    int fd = ::open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Writes, syncs and closes `fd`; false with `error` at the first step that fails.
bool fillTemporary(int fd, const std::string& temp, const std::string& text, std::string* error) {
  if (!writeAll(fd, text.data(), text.size(), &temp)) {
    if (error) *error = errnoText("cannot write " + temp);
    ::close(fd);
    return false;
  }
  // A failure from the seam sets errno as a real one would, so both share one message. The sync
  // comes before any rename, so that the target's name is not given to bytes that may not be on
  // disk yet.
  if (fileStepFails(ReplaceStep::Sync, temp) || ::fsync(fd) != 0) {
    if (error) *error = errnoText("cannot sync " + temp);
    ::close(fd);
    return false;
  }
  if (fileStepFails(ReplaceStep::Close, temp)) {
    // A pretended failure still has a real descriptor to close, and that close may overwrite the
    // errno the seam set.
    int why = errno;
    ::close(fd);
    errno = why;
    if (error) *error = errnoText("cannot close " + temp);
    return false;
  }
  // Some file systems report a failed write only here, so the result counts as much as that of a
  // write.
  if (::close(fd) != 0) {
    if (error) *error = errnoText("cannot close " + temp);
    return false;
  }
  return true;
}

bool isRandomPart(std::string_view s) {
  return s.size() == kSuffixLength && std::all_of(s.begin(), s.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
         });
}

// Renames without replacing what is at `to`; false with errno (EEXIST where something is).
bool renameNoReplace(const std::string& from, const std::string& to) {
  // The kernel checks and renames in one step; looking first and renaming after would leave a gap
  // in which another process could take the name.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the flag: a hard link is made only where nothing is.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  // The old name goes last: for a moment both lead to the same file, and at no point is it without
  // a name.
  return ::unlink(from.c_str()) == 0;
}

}  // namespace

FileRead readFile(const std::string& path, std::size_t maxBytes) {
  FileRead read;
  read.path = path;
  // Not blocking: opening a FIFO for reading would wait for a writer.
  int raw = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (raw < 0) {
    // Other failures, such as a permission refused, count as found: the caller can tell a missing
    // file from one it may not read.
    read.found = errno != ENOENT && errno != ENOTDIR;  // else nothing is at the path
    read.reason = std::strerror(errno);
    return read;
  }
  // From here each return closes the descriptor through this object.
  Fd fd(raw);
  read.found = true;
  read.reason = refusal(fd.get(), maxBytes);
  if (!read.reason.empty()) return read;
  std::string text;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      read.reason = std::strerror(errno);
      return read;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    // Checked after each piece, so at most one buffer beyond the limit is ever held.
    if (text.size() > maxBytes) {  // it grew while being read
      read.reason = tooLarge(maxBytes);
      return read;
    }
  }
  // Set only after the end was reached: a read that fails half-way yields no partial text, while
  // an empty file yields an empty text rather than none.
  read.text = std::move(text);
  return read;
}

TemporaryFile::TemporaryFile(const std::string& target, const std::string& suffix,
                             std::string* error)
    : target_(target) {
  fs::path temp;
  fd_ = createTemporary(target, suffix, &temp);
  if (fd_ < 0) {
    if (error) *error = errnoText("cannot create a temporary file beside " + target);
    return;
  }
  // Set only on success, since createTemporary leaves the last name it tried in temp even when it
  // fails. An empty path_ is what makes ok() false and commit refuse.
  path_ = temp.string();
}

// Removes the file unless commit emptied path_, so giving up at any step needs no cleanup by the
// caller.
TemporaryFile::~TemporaryFile() {
  close();
  if (!path_.empty()) ::unlink(path_.c_str());
}

void TemporaryFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Works once for each object, as the file is closed afterwards even on success; a second call, or
// one after close(), answers that it is closed.
bool TemporaryFile::write(const std::string& text, std::string* error) {
  if (fd_ < 0) {
    if (error) *error = "cannot write " + (path_.empty() ? target_ : path_) + ": it is closed";
    return false;
  }
  int fd = fd_;
  fd_ = -1;  // closed by fillTemporary, whatever it answers
  return fillTemporary(fd, path_, text, error);
}

// Renames whatever the file holds, so a caller must not come here after a failed write;
// replaceFile ensures that with its chain of &&.
bool TemporaryFile::commit(std::string* error) {
  close();
  if (path_.empty()) {
    if (error) *error = "cannot rename over " + target_ + ": no temporary file";
    return false;
  }
  if (!renameFile(path_, target_, error)) return false;  // the destructor removes it
  // The name is given up at once, so the destructor will not unlink a path that is no longer this
  // object's.
  path_.clear();
  if (!syncFolder(fs::path(target_).parent_path())) {
    // The new file is in place; only its durability across a power cut is in doubt.
    if (error) *error = errnoText("cannot sync the folder of " + target_);
  }
  return true;
}

std::size_t removeStrayTemporaries(const std::string& target, const std::string& suffix) {
  fs::path t(target);
  const std::string head = t.filename().string() + '.';
  std::size_t removed = 0;
  // An empty path cannot be listed, so a bare target name is looked for in the current folder.
  fs::path folder = t.parent_path().empty() ? fs::path(".") : t.parent_path();
  for (const std::string& name : listFolder(folder.string())) {
    // For target "a.txt" and suffix ".tmp" a match has 6 + 8 + 4 = 18 characters. The exact length
    // comes first: it keeps head and suffix from overlapping and makes the substr below stay in
    // range.
    if (name.size() != head.size() + kSuffixLength + suffix.size() || !name.starts_with(head) ||
        !name.ends_with(suffix) ||
        !isRandomPart(std::string_view(name).substr(head.size(), kSuffixLength)))
      continue;
    // Only the name goes: a link is removed, never what it points to.
    if (removeFile((folder / name).string(), nullptr)) ++removed;
  }
  return removed;
}

std::optional<std::string> moveAside(const std::string& path, const std::string& wanted,
                                     std::string* error) {
  constexpr int kTries = 1000;
  // For wanted "old.log" the names are "old.log", "old.log.2", and so on up to "old.log.1000".
  for (int n = 1; n <= kTries; ++n) {
    std::string name = n == 1 ? wanted : wanted + "." + std::to_string(n);
    if (!fileStepFails(ReplaceStep::Rename, name) && renameNoReplace(path, name)) return name;
    // A taken name leads to the next one; anything else would fail for each name alike, so it ends
    // the search.
    if (errno != EEXIST) {
      if (error) *error = errnoText("cannot move " + path + " to " + name);
      return std::nullopt;
    }
  }
  if (error) *error = "cannot move " + path + " aside: " + wanted + " and the next names are taken";
  return std::nullopt;
}

bool checkWritableFolder(const std::string& path, std::string* error) {
  std::error_code ec;
  // Tested first so that a plain file at the path gets a clear reason of its own.
  if (fs::exists(path, ec) && !fs::is_directory(path, ec)) {
    if (error) *error = "it is not a folder";
    return false;
  }
  fs::create_directories(path, ec);
  if (ec || !fs::is_directory(path, ec)) {
    if (error) *error = "cannot create the folder: " + ec.message();
    return false;
  }
  // Only making a file tells: a folder can look writable and refuse every file (/proc).
  const fs::path check = fs::path(path) / ".kiln-check";
  removeStrayTemporaries(check.string(), ".tmp");  // a check a kill cut short
  fs::path probe;
  // The random part lets several processes check the same folder at once without meeting on one
  // name.
  int fd = createTemporary(check, ".tmp", &probe);
  if (fd < 0) {
    if (error) *error = errnoText("cannot make a file in it");
    return false;
  }
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

bool checkReadableFolder(const std::string& path, const std::string& marker, std::string* error) {
  std::error_code ec;
  auto status = fs::status(path, ec);
  // The first test that fails gives the reason, from the outermost inward; an empty reason means
  // all three passed.
  std::string why = !fs::exists(status)                                 ? "it is not there"
                    : !fs::is_directory(status)                         ? "it is not a folder"
                    : !fs::is_regular_file(fs::path(path) / marker, ec) ? "it holds no " + marker
                                                                        : "";
  if (why.empty()) return true;
  if (error) *error = why;
  return false;
}

// Each step runs only if the one before it worked, and temp removes its file on the way out when
// the rename was not reached. Go by the result, not by whether `error` was set: a failed folder
// sync sets it and still answers true.
bool replaceFile(const std::string& path, const std::string& text, std::string* error) {
  TemporaryFile temp(path, ".tmp", error);
  return temp.ok() && temp.write(text, error) && temp.commit(error);
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool InputFile::open(const std::string& path, std::size_t maxBytes, std::string* error) {
  // An object can be opened again; both ways out below set fd_ anew, so the number closed here is
  // not kept.
  if (fd_ >= 0) ::close(fd_);
  readError_.clear();
  // Not blocking: opening a FIFO for reading would wait for a writer.
  int raw = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  std::string why = raw < 0 ? std::strerror(errno) : refusal(raw, maxBytes);
  if (!why.empty()) {
    // The file was opened but refused, and fd_ never took it over, so it has to be closed here.
    if (raw >= 0) ::close(raw);
    fd_ = -1;
    if (error) *error = why;
    return false;
  }
  fd_ = raw;
  return true;
}

// A 0 alone does not tell the end from a failure, so callers need to look at readError, which
// stays set until the next open.
std::size_t InputFile::read(char* out, std::size_t size) {
  if (fd_ < 0) return 0;
  ssize_t n;
  do n = ::read(fd_, out, size);
  while (n < 0 && errno == EINTR);
  if (n < 0) readError_ = std::strerror(errno);
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

// A failure of this close goes unheard; a caller that cares calls close() with an `error` first.
OutputFile::~OutputFile() {
  close();
}

// The source is left closed, so only one of the two objects ever closes the descriptor.
OutputFile::OutputFile(OutputFile&& other) noexcept : fd_(other.fd_) {
  other.fd_ = -1;
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  // Without this test, assigning an object to itself would close its own file.
  if (this != &other) {
    close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

bool OutputFile::open(const std::string& path, Mode mode, std::string* error) {
  close();
  // With O_APPEND the system moves to the current end for each write, so writers sharing a log do
  // not overwrite one another's lines.
  const int how = mode == Mode::Append ? O_APPEND : O_TRUNC;
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | how, 0644);
  if (fd_ >= 0) return true;
  if (error) *error = std::strerror(errno);
  return false;
}

bool OutputFile::write(const char* data, std::size_t size, std::string* error) {
  if (fd_ < 0) {
    if (error) *error = "the file is not open";
    return false;
  }
  // No seam path is given, so these writes are neither recorded nor made to fail by it. After a
  // failure, part of the data may already be in the file.
  if (writeAll(fd_, data, size, nullptr)) return true;
  if (error) *error = std::strerror(errno);
  return false;
}

// Closing twice is harmless and answers true. The object counts as closed even when the call
// fails, as the descriptor must not be closed again.
bool OutputFile::close(std::string* error) {
  if (fd_ < 0) return true;
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) == 0) return true;
  if (error) *error = std::strerror(errno);
  return false;
}

bool renameFile(const std::string& from, const std::string& to, std::string* error) {
  // The seam gets the destination's name here, while the create, write, sync and close steps give
  // the temporary file's. When it fails the step, the real rename is not tried.
  if (!fileStepFails(ReplaceStep::Rename, to) && std::rename(from.c_str(), to.c_str()) == 0)
    return true;
  if (error) *error = errnoText("cannot rename " + from + " to " + to);
  return false;
}

bool removeFile(const std::string& path, std::string* error) {
  if (::unlink(path.c_str()) == 0) return true;
  if (error) *error = errnoText("cannot remove " + path);
  return false;
}

bool pathExists(const std::string& path) {
  struct stat st {};
  // lstat looks at a link itself, which is why a dangling one counts; stat would follow it and
  // find nothing.
  return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> listFolder(const std::string& path) {
  std::vector<std::string> names;
  std::error_code ec;
  // An error while stepping ends the loop without throwing, and the names gathered so far are
  // still returned.
  for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  // The system lists a folder in no set order; sorting gives callers the same order each time.
  std::sort(names.begin(), names.end());
  return names;
}

bool makeFolders(const std::string& path, std::string* error) {
  std::error_code ec;
  fs::create_directories(path, ec);
  // A folder that is already there is a success, so the test is for an error or a missing folder,
  // not for whether anything was created.
  if (ec || !fs::is_directory(path)) {
    if (error) *error = "cannot create folder " + path + ": " + ec.message();
    return false;
  }
  return true;
}

std::string executablePath() {
  std::error_code ec;
  // On Linux this link leads to the running program's file, however it was started.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? "" : exe.string();
}

std::optional<std::string> environmentVariable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  // Copied, because a later change to the environment may invalidate the pointer. A variable set
  // to nothing gives an empty string, not nullopt.
  return std::string(value);
}

std::optional<DeviceFacts> deviceFacts() {
  struct utsname u {};
  if (::uname(&u) != 0) return std::nullopt;
  return DeviceFacts{u.sysname, u.release, u.machine};
}

}  // namespace kiln
