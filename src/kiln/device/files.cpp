#include "kiln/device/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace kiln {
namespace {

namespace fs = std::filesystem;

std::string errnoText(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

bool writeAll(int fd, const std::string& text) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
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

}  // namespace

bool replaceFile(const std::string& path, const std::string& text, std::string* error) {
  fs::path target(path);
  fs::path temp = target;
  temp += ".tmp";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (error) *error = errnoText("cannot create " + temp.string());
    return false;
  }
  bool ok = writeAll(fd, text);
  if (!ok && error) *error = errnoText("cannot write " + temp.string());
  if (ok && ::fsync(fd) != 0) {
    ok = false;
    if (error) *error = errnoText("cannot sync " + temp.string());
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    if (error) *error = errnoText("cannot close " + temp.string());
  }
  if (ok && std::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    if (error) *error = errnoText("cannot rename " + temp.string());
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

}  // namespace kiln
