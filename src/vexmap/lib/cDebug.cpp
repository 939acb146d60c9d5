#include "vexmap/lib/cDebug.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>

#include "kiln/core/clock.h"
#include "kiln/core/log.h"
#include "kiln/device/device.h"
#include "kiln/engine.h"
#include "kiln/platform/files.h"
#include "vexmap/lib/cSettings.h"
#include "vexmap/lib/call_stack.h"
#include "vexmap/requires/run_state.h"

namespace vexmap {
namespace {

namespace fs = std::filesystem;

struct DebugState {
  bool loaded = false;
  int level = DEBUG__NONE;
  bool writeToFile = false;
  kiln::OutputFile filehandle;
  std::set<std::string> onceMemory;
  std::function<void(const std::string&)> console;
  std::function<void(const std::string&)> errorOutput;
  bool inFileOutput = false;  // a line logged while the file is being opened skips the file
  bool toldOpenFailure = false;
};

DebugState& state() {
  return runState<DebugState>();
}

const char* const kLevelNames[] = {"NONE", "ERROR", "WARN", "INFO", "DEBUG", "EXTDEBUG"};

bool validLevel(int level) {
  return level >= DEBUG__NONE && level <= DEBUG__EXTRA_DEBUG;
}

std::string formatDate() {
  std::time_t now = kiln::Engine::exists() ? kiln::Engine::current().clock().wallTime() : 0;
  return kiln::formatLocalTime(now, cDebug::dateFormat);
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

// Frames that say nothing about where an error arose: the log's own, the run loop's and the
// scheduler's (timers), the standard library's (std::function and the like), and the app's
// report of an error that escaped a handler (with the forwarding of the engine's messages).
bool isMachinery(const std::string& name) {
  static const char* const prefixes[] = {
      "vexmap::cDebug::",
      "kiln::RunLoop::",
      "kiln::Scheduler::",
      "std::",
      "__",
      "vexmap::(anonymous namespace)::routeEngineMessages",
  };
  for (const char* prefix : prefixes)
    if (name.rfind(prefix, 0) == 0) return true;
  return false;
}

// "name at line N in file", with "unknown" for what is not known; without debug information
// the binary's name stands for the file.
std::string frameLine(const CallFrame& frame) {
  std::string line = frame.function.empty() ? "unknown" : frame.function;
  line += " at line ";
  line += frame.line > 0 ? std::to_string(frame.line) : "unknown";
  line += " in ";
  line += !frame.file.empty() ? frame.file : !frame.module.empty() ? frame.module : "unknown";
  return line;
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

void cDebug::setErrorOutput(std::function<void(const std::string&)> output) {
  state().errorOutput = std::move(output);
}

void cDebug::errorOutput(const std::string& line) {
  if (state().errorOutput) {
    state().errorOutput(line);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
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
      // Appended piece by piece: "literal" + a temporary string trips a false -Wrestrict in
      // GCC 12 at -O3.
      if (depth < DEBUG_MAX_DEPTH) {
        for (const auto& [key, member] : value.asTable())
          out.append("{").append(key).append(":").append(dump(member, depth + 1)).append("}");
      }
      return out + "]";
    }
    case Kind::List: {
      std::string out = "table[";
      if (depth < DEBUG_MAX_DEPTH) {
        std::size_t index = 1;
        for (const auto& item : value.asList()) {
          out.append("{").append(std::to_string(index++)).append(":");
          out.append(dump(item, depth + 1)).append("}");
        }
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
  std::string out = "***** start TRACEBACK *****";
  for (const CallFrame& frame : callStack()) {
    if (isMachinery(frame.function)) continue;
    out += '\n';
    out += frameLine(frame);
    if (frame.function == "main") break;  // below it the C library starts the process
  }
  return out + "\n***** end TRACEBACK *****";
}

namespace {

// The folder the log file goes in, made or not.
std::string logFolderRoot() {
  if (!kiln::Engine::exists()) return "";
  auto& device = kiln::Engine::current().device();
  return device.isSimulator() ? device.documentsPath() : device.statePath();
}

}  // namespace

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
  if (!s.filehandle.isOpen()) {
    s.inFileOutput = true;
    auto path = logFilePath();
    std::string reason;
    if (path && kiln::makeFolders(fs::path(*path).parent_path().string(), &reason)) {
      s.filehandle.open(*path, kiln::OutputFile::Mode::Append, &reason);
    } else if (!path) {
      reason = "no folder for the log file: cannot make " + logFolderRoot();
    }
    s.inFileOutput = false;
    if (!s.filehandle.isOpen()) {
      // Every line tries again (the folder may come back), but the failure is said once, and
      // beside the log rather than in it.
      if (!s.toldOpenFailure) {
        s.toldOpenFailure = true;
        std::string intended = (fs::path(logFolderRoot()) / folderName / fileName).string();
        errorOutput(std::string("Error opening file:\t") + path.value_or(intended) + "\t" + reason);
      }
      return;
    }
  }
  // A line that cannot be written (a full disk) costs only itself: the next one tries again.
  s.filehandle.write(line + '\n', nullptr);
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
