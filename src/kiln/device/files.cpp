#include "kiln/device/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

namespace kiln {
namespace {

namespace fs = std::filesystem;

struct Fault {
  ReplaceStep step;
  int errorNumber;
};
std::optional<Fault>& fault() {
  static std::optional<Fault> f;
  return f;
}

// True (with errno set) when a test has made this step fail.
bool injected(ReplaceStep step) {
  if (!fault() || fault()->step != step) return false;
  errno = fault()->errorNumber;
  return true;
}

std::string errnoText(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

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
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return "it is a folder";
  if (!S_ISREG(st.st_mode)) return "it is not a regular file";
  if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) return tooLarge(maxBytes);
  return "";
}

bool writeAll(int fd, const std::string& text) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    if (injected(ReplaceStep::Write)) return false;
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

bool syncFolder(const fs::path& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot sync a folder
  ::close(fd);
  return ok;
}

std::string randomSuffix() {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kChars - 2);
  std::string out(8, ' ');
  for (auto& c : out) c = kChars[pick(random)];
  return out;
}

// Makes a new file beside `target` that no one else has: exclusive, and never through a link
// someone placed there. -1 with errno when it cannot.
int createTemporary(const fs::path& target, fs::path* temp) {
  if (injected(ReplaceStep::Create)) return -1;
  for (int attempt = 0; attempt < 64; ++attempt) {
    std::string name = target.filename().string();
    name += '.';
    name += randomSuffix();
    name += ".tmp";
    *temp = target.parent_path() / name;
    int fd = ::open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Writes, syncs and closes the temporary file; false with `error` at the first step that fails.
bool fillTemporary(Fd& fd, const fs::path& temp, const std::string& text, std::string* error) {
  if (!writeAll(fd.get(), text)) {
    if (error) *error = errnoText("cannot write " + temp.string());
    return false;
  }
  if (injected(ReplaceStep::Sync) || ::fsync(fd.get()) != 0) {
    if (error) *error = errnoText("cannot sync " + temp.string());
    return false;
  }
  if (!fd.close()) {
    if (error) *error = errnoText("cannot close " + temp.string());
    return false;
  }
  return true;
}

}  // namespace

FileRead readFile(const std::string& path, std::size_t maxBytes) {
  FileRead read;
  read.path = path;
  // Not blocking: opening a FIFO for reading would wait for a writer.
  int raw = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (raw < 0) {
    read.found = errno != ENOENT && errno != ENOTDIR;  // else nothing is at the path
    read.reason = std::strerror(errno);
    return read;
  }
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
    if (text.size() > maxBytes) {  // it grew while being read
      read.reason = tooLarge(maxBytes);
      return read;
    }
  }
  read.text = std::move(text);
  return read;
}

bool replaceFile(const std::string& path, const std::string& text, std::string* error) {
  fs::path target(path);
  fs::path temp;
  Fd fd(createTemporary(target, &temp));
  if (fd.get() < 0) {
    if (error) *error = errnoText("cannot create a temporary file beside " + path);
    return false;
  }
  bool ok = fillTemporary(fd, temp, text, error);
  if (ok && (injected(ReplaceStep::Rename) || std::rename(temp.c_str(), target.c_str()) != 0)) {
    ok = false;
    if (error) *error = errnoText("cannot rename " + temp.string() + " to " + path);
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  if (!syncFolder(target.parent_path())) {
    // The new file is in place; only its durability across a power cut is in doubt.
    if (error) *error = errnoText("cannot sync the folder of " + path);
  }
  return true;
}

void failReplaceFileAt(std::optional<ReplaceStep> step, int errorNumber) {
  if (step) {
    fault() = Fault{*step, errorNumber};
  } else {
    fault().reset();
  }
}

}  // namespace kiln
