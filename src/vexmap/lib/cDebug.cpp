#include "vexmap/lib/cDebug.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <set>

#include "kiln/core/log.h"
#include "kiln/device/device.h"
#include "kiln/engine.h"
#include "vexmap/lib/cSettings.h"

namespace vexmap {
namespace {

namespace fs = std::filesystem;

struct DebugState {
  bool loaded = false;
  int level = DEBUG__NONE;
  bool writeToFile = false;
  std::FILE* filehandle = nullptr;
  std::set<std::string> onceMemory;
  std::function<void(const std::string&)> console;
  bool inFileOutput = false;  // a line logged while the file is being opened skips the file
};

DebugState& state() {
  static DebugState s;
  return s;
}

const char* const kLevelNames[] = {"NONE", "ERROR", "WARN", "INFO", "DEBUG", "EXTDEBUG"};

bool validLevel(int level) {
  return level >= DEBUG__NONE && level <= DEBUG__EXTRA_DEBUG;
}

std::string formatDate() {
  std::time_t now = kiln::Engine::exists() ? kiln::Engine::current().clock().wallTime() : 0;
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  std::size_t n = std::strftime(text, sizeof text, cDebug::dateFormat, &local);
  return std::string(text, n);
}

std::string dumpNumber(double n) {
  char text[64];
  std::snprintf(text, sizeof text, "%.14g", n);
  return text;
}

// Writes one piece of output (a log line or a stack trace) everywhere a line goes.
void output(int level, const std::string& text) {
  cDebug::console("LOG:\t" + text);
  cDebug::filePrint(text);
  if (kiln::Engine::exists()) {
    kiln::Engine::current().trace().write(
        "log", kiln::Table{{"level", cDebug::levelName(level)}, {"text", text}});
  }
}

// "ns::Class::method[abi:cxx11](int, char) const" -> "ns::Class::method"; lambdas keep their
// braces.
std::string withoutParameters(std::string name) {
  for (auto at = name.find("[abi:"); at != std::string::npos; at = name.find("[abi:", at)) {
    auto end = name.find(']', at);
    if (end == std::string::npos) break;
    name.erase(at, end + 1 - at);
  }
  const std::string constSuffix = " const";
  if (name.size() > constSuffix.size() &&
      name.compare(name.size() - constSuffix.size(), constSuffix.size(), constSuffix) == 0) {
    name.resize(name.size() - constSuffix.size());
  }
  if (name.empty() || name.back() != ')') return name;
  int depth = 0;
  for (std::size_t i = name.size(); i-- > 0;) {
    if (name[i] == ')') ++depth;
    if (name[i] == '(' && --depth == 0) return name.substr(0, i);
  }
  return name;
}

std::string frameName(void* address, std::string* module) {
  Dl_info info{};
  if (dladdr(address, &info) == 0) return "";
  if (info.dli_fname) *module = fs::path(info.dli_fname).filename().string();
  if (!info.dli_sname) return "";
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status), &std::free);
  return withoutParameters(status == 0 && demangled ? demangled.get() : info.dli_sname);
}

// Frames of the log itself and of the call machinery say nothing about where an error arose.
bool isMachinery(const std::string& name) {
  return name.find("cDebug") != std::string::npos || name.rfind("std::", 0) == 0 ||
         name.rfind("__", 0) == 0 || name == "_start" || name == "backtrace";
}

}  // namespace

void cDebug::load() {
  auto& s = state();
  if (s.loaded) return;
  cSettings::load();
  s.loaded = true;
  loadState();
  console("##cDebug needs android permission android.permission.WRITE_EXTERNAL_STORAGE");
}

bool cDebug::isLoaded() {
  return state().loaded;
}

void cDebug::reset() {
  auto& s = state();
  if (s.filehandle) std::fclose(s.filehandle);
  s = DebugState();
}

int cDebug::level() {
  return state().level;
}

void cDebug::setLevel(int level) {
  if (!validLevel(level)) throw cError("cDebug: piLevel is nil - check for typos");
  state().level = level;
}

bool cDebug::writeToFile() {
  return state().writeToFile;
}
void cDebug::setWriteToFile(bool on) {
  state().writeToFile = on;
}

std::string cDebug::levelName(int level) {
  return validLevel(level) ? kLevelNames[level - 1] : "LEVEL" + std::to_string(level);
}

void cDebug::setConsole(std::function<void(const std::string&)> console) {
  state().console = std::move(console);
}

void cDebug::console(const std::string& line) {
  if (state().console) {
    state().console(line);
  } else if (kiln::Engine::exists()) {
    kiln::Engine::current().device().console(line);
  } else {
    std::puts(line.c_str());
  }
}

void cDebug::printParts(int level, const std::vector<kiln::Value>& parts) {
  // A level that is not one of the six is what a mistyped level constant becomes.
  if (!validLevel(level)) throw cError("cDebug: piLevel is nil - check for typos");
  if (state().level < level) return;
  std::string message = parts.empty() ? "No message to display" : toStringParts(parts);
  output(level, levelName(level) + ": " + formatDate() + ": " + message);
  if (level == DEBUG__ERROR) output(level, getTraceBack());
}

void cDebug::printOnceParts(int level, const std::vector<kiln::Value>& parts) {
  std::string text = toStringParts(parts);
  if (state().onceMemory.insert(text).second) print(level, text);
}

void cDebug::throwParts(const std::vector<kiln::Value>& parts) {
  printParts(DEBUG__ERROR, parts);
  std::string message;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) message += ' ';
    message += dump(parts[i]);
  }
  throw cError(message);
}

std::string cDebug::toStringParts(const std::vector<kiln::Value>& parts) {
  std::string out;
  for (const auto& p : parts) out += dump(p);
  return out;
}

std::string cDebug::dump(const kiln::Value& value, int depth) {
  using kiln::Kind;
  switch (value.kind()) {
    case Kind::Nil: return "nil";
    case Kind::Text: return value.asText();
    case Kind::Number: return dumpNumber(value.asNumber());
    case Kind::Boolean: return std::string("{boolean}") + (value.asBool() ? "true" : "false");
    case Kind::Table: {
      std::string out = "table[";
      if (depth < DEBUG_MAX_DEPTH) {
        for (const auto& [key, member] : value.asTable())
          out += "{" + key + ":" + dump(member, depth + 1) + "}";
      }
      return out + "]";
    }
    case Kind::List: {
      std::string out = "table[";
      if (depth < DEBUG_MAX_DEPTH) {
        std::size_t index = 1;
        for (const auto& item : value.asList())
          out += "{" + std::to_string(index++) + ":" + dump(item, depth + 1) + "}";
      }
      return out + "]";
    }
    case Kind::Object: {
      auto object = value.asObject();
      if (auto* own = dynamic_cast<const cDumpable*>(object.get())) return own->dump(depth);
      char text[64];
      std::snprintf(text, sizeof text, "{object}object: %p", static_cast<void*>(object.get()));
      return text;
    }
  }
  return "nil";
}

std::string cDebug::getTraceBack() {
  void* frames[64];
  int count = backtrace(frames, 64);
  std::string out = "***** start TRACEBACK *****";
  for (int i = 0; i < count; ++i) {
    std::string module;
    std::string name = frameName(frames[i], &module);
    if (isMachinery(name)) continue;
    // The line where a function's definition begins is not known to the running program.
    out += "\n" + (name.empty() ? std::string("unknown") : name) + " at line unknown in " +
           (module.empty() ? std::string("unknown") : module);
  }
  return out + "\n***** end TRACEBACK *****";
}

std::optional<std::string> cDebug::logFilePath() {
  if (!kiln::Engine::exists()) return std::nullopt;
  auto& device = kiln::Engine::current().device();
  // The simulator keeps the log in the documents folder; a device on its external storage,
  // which on a desktop is the state folder.
  auto root = device.isSimulator() ? device.documentsFolder() : device.stateFolder();
  if (!root) return std::nullopt;
  return (fs::path(*root) / folderName / fileName).string();
}

void cDebug::filePrint(const std::string& line) {
  auto& s = state();
  if (!s.writeToFile || s.inFileOutput || !kiln::Engine::exists()) return;
  if (kiln::Engine::current().device().platformName() == "iPhone OS") {
    console("debug fileprint not supported on IOS");
    return;
  }
  if (!s.filehandle) {
    s.inFileOutput = true;
    auto path = logFilePath();
    std::string reason;
    if (path && kiln::makeFolders(fs::path(*path).parent_path().string(), &reason)) {
      s.filehandle = std::fopen(path->c_str(), "a");
      if (!s.filehandle) reason = std::strerror(errno);
    } else if (!path) {
      reason = "no folder for the log file";
    }
    s.inFileOutput = false;
    if (!s.filehandle) {
      console(std::string("Error opening file:\t") + path.value_or(fileName) + "\t\n\t" + reason);
      return;
    }
  }
  std::fputs(line.c_str(), s.filehandle);
  std::fputc('\n', s.filehandle);
  std::fflush(s.filehandle);
}

void cDebug::loadState() {
  auto& s = state();
  kiln::Value level = cSettings::get(levelKey, DEBUG__NONE);
  double n = level.asNumber(DEBUG__NONE);
  // A saved value that is not one of the levels (the file may have been edited) counts as none.
  s.level = (level.isNumber() && n == std::floor(n) && validLevel(static_cast<int>(n)))
                ? static_cast<int>(n)
                : DEBUG__NONE;
  kiln::Value toFile = cSettings::get(fileKey, false);
  s.writeToFile = toFile.isBool() && toFile.asBool();
}

void cDebug::saveState() {
  cSettings::set(levelKey, state().level);
  cSettings::set(fileKey, state().writeToFile);
  cSettings::commit();
}

}  // namespace vexmap
