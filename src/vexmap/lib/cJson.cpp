#include "vexmap/lib/cJson.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kiln/core/json.h"
#include "kiln/engine.h"
#include "vexmap/lib/cDebug.h"

namespace vexmap {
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

std::optional<std::string> cJson::pathIn(Folder folder, const std::string& fileName) {
  if (!kiln::Engine::exists()) return std::nullopt;
  auto& device = kiln::Engine::current().device();
  std::optional<std::string> base;
  if (folder == Folder::Resources) {
    base = device.resourceFolder();
  } else {
    base = device.documentsFolder();
  }
  if (!base) return std::nullopt;
  return (fs::path(*base) / fileName).string();
}

cJson::FileRead cJson::readJson(const std::string& path) {
  FileRead read;
  read.path = path;
  std::ifstream in(path, std::ios::binary);
  if (!in) return read;
  read.found = true;
  std::stringstream text;
  text << in.rdbuf();
  auto decoded = kiln::parseJson(text.str());
  if (decoded.value && !decoded.value->isNil()) {
    read.value = std::move(decoded.value);
  } else {
    read.error = decoded.value ? "the file holds null" : decoded.error;
  }
  return read;
}

std::optional<kiln::Value> cJson::loadJson(const std::string& fileName, Folder folder) {
  bool logging = cDebug::isLoaded();
  std::string path = pathIn(folder, fileName).value_or(fileName);
  if (logging) cDebug::print(DEBUG__DEBUG, "cJson: file ", path);
  FileRead read = readJson(path);
  if (!read.found) {
    if (logging) cDebug::print(DEBUG__DEBUG, "cJson: no file found: ", path);
    return std::nullopt;
  }
  if (!read.value && logging) cDebug::throw_("cJson: check for syntax errors in: file ", path);
  return read.value;
}

void cJson::writeJson(const kiln::Value& value, const std::string& fileName, Folder folder) {
  auto path = pathIn(folder, fileName);
  std::string why;
  if (!path || !replaceFile(*path, kiln::toJson(value, 2) + "\n", &why)) {
    if (cDebug::isLoaded() && !why.empty()) cDebug::print(DEBUG__WARN, "cJson: ", why);
    throw cError("couldnt write file " + fileName);
  }
}

}  // namespace vexmap
