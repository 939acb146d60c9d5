/*
 * Resolves file names against one of two folders, decodes the JSON found there and writes values
 * back. readJson never logs: it reports through FileRead how far it got. loadJson builds on that
 * report and turns it into a log line, an empty answer or a thrown error, while writeJson throws
 * when it cannot write.
 */
#include "vexmap/lib/cJson.h"

#include <filesystem>

#include "kiln/core/json.h"
#include "kiln/engine.h"
#include "kiln/platform/files.h"
#include "vexmap/lib/cDebug.h"

namespace vexmap {
namespace {

namespace fs = std::filesystem;

}  // namespace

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

cJson::FileRead cJson::readJson(const std::string& path, std::size_t maxBytes) {
  FileRead read;
  read.path = path;
  kiln::FileRead file = kiln::readFile(path, maxBytes);
  read.found = file.found;
  if (!file.text) {
    read.error = file.error();
    return read;
  }
  read.readable = true;
  auto decoded = kiln::parseJson(*file.text);
  // A file holding null ends up readable but with no value, so loadJson handles it just like a
  // syntax error.
  if (decoded.value && !decoded.value->isNil()) {
    read.value = std::move(decoded.value);
  } else {
    read.error = path + ": " + (decoded.value ? "the file holds null" : decoded.error);
  }
  return read;
}

std::optional<kiln::Value> cJson::loadJson(const std::string& fileName, Folder folder) {
  bool logging = cDebug::isLoaded();
  // With no folder to resolve against, for instance before the engine exists, the bare name is
  // used as the path.
  std::string path = pathIn(folder, fileName).value_or(fileName);
  if (logging) cDebug::print(DEBUG__DEBUG, "cJson: file ", path);
  FileRead read = readJson(path);
  if (!read.found) {
    if (logging) cDebug::print(DEBUG__DEBUG, "cJson: no file found: ", path);
    return std::nullopt;
  }
  if (!read.readable) {
    if (logging) cDebug::print(DEBUG__WARN, "cJson: ", read.error);
    return std::nullopt;
  }
  if (!read.value && logging) cDebug::throw_("cJson: check for syntax errors in: file ", path);
  return read.value;
}

void cJson::writeJson(const kiln::Value& value, const std::string& fileName, Folder folder) {
  auto path = pathIn(folder, fileName);
  std::string why;
  // A missing folder leaves `why` empty, so that case throws without a log line first.
  if (!path || !kiln::replaceFile(*path, kiln::toJson(value, 2) + "\n", &why)) {
    if (cDebug::isLoaded() && !why.empty()) cDebug::print(DEBUG__WARN, "cJson: ", why);
    throw cError("couldnt write file " + fileName);
  }
}

}  // namespace vexmap
