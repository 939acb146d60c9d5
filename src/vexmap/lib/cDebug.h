// cDebug: the app's debug log and its programming-error channel.
//
// A line reads "LEVEL: dd/mm/yyyy HH:MM:SS: message" and goes to the console (after "LOG:" and
// a tab), to the log file when file output is on, and to the trace as a `log` line. Message
// parts are rendered by the value dump and written side by side with nothing between them.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "kiln/core/value.h"

namespace vexmap {

inline constexpr int DEBUG__NONE = 1;
inline constexpr int DEBUG__ERROR = 2;
inline constexpr int DEBUG__WARN = 3;
inline constexpr int DEBUG__INFO = 4;
inline constexpr int DEBUG__DEBUG = 5;
inline constexpr int DEBUG__EXTRA_DEBUG = 6;

// How deep the value dump descends into records.
inline constexpr int DEBUG_MAX_DEPTH = 1;

// The error raised by cDebug::throw_ and by the frame's own argument checks.
class cError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An app object that renders itself in the value dump (held in a Value as a kiln::Object).
class cDumpable {
 public:
  virtual ~cDumpable() = default;
  virtual std::string dump(int depth) const = 0;
};

class cDebug {
 public:
  static constexpr const char* dateFormat = "%d/%m/%Y %H:%M:%S";
  static constexpr const char* folderName = "tovtmp";
  static constexpr const char* fileName = "debug.txt";
  static constexpr const char* levelKey = "duckl";    // settings key of the saved threshold
  static constexpr const char* fileKey = "duckwife";  // settings key of the saved file switch

  // Loads the module once: the settings store first, then the saved state, then the notice.
  static void load();
  static bool isLoaded();

  // DEBUG_LEVEL, the threshold: a line at level L is written when L <= the threshold.
  static int level();
  static void setLevel(int level);
  static bool writeToFile();
  static void setWriteToFile(bool on);

  template <class... Parts>
  static void print(int level, const Parts&... parts) {
    printParts(level, {kiln::Value(parts)...});
  }
  // Writes the message only the first time its text is handed to printOnce, even when that
  // first time was below the threshold.
  template <class... Parts>
  static void printOnce(int level, const Parts&... parts) {
    printOnceParts(level, {kiln::Value(parts)...});
  }
  // Logs the parts at DEBUG__ERROR, then raises a cError whose message is the parts joined
  // with single spaces.
  template <class... Parts>
  [[noreturn]] static void throw_(const Parts&... parts) {
    throwParts({kiln::Value(parts)...});
  }
  template <class... Parts>
  static std::string toString(const Parts&... parts) {
    return toStringParts({kiln::Value(parts)...});
  }

  static void printParts(int level, const std::vector<kiln::Value>& parts);
  static void printOnceParts(int level, const std::vector<kiln::Value>& parts);
  [[noreturn]] static void throwParts(const std::vector<kiln::Value>& parts);
  static std::string toStringParts(const std::vector<kiln::Value>& parts);

  // The value dump of one value at a depth.
  static std::string dump(const kiln::Value& value, int depth = 0);
  // The call stack, innermost first, between the TRACEBACK markers.
  static std::string getTraceBack();
  // Appends a line to the log file when file output is on.
  static void filePrint(const std::string& line);
  // Where the log file lives on this platform; nothing when the folder is unknown.
  static std::optional<std::string> logFilePath();

  static void loadState();
  static void saveState();

  static std::string levelName(int level);

  // The console: standard output through the device. Tests catch the lines here.
  static void setConsole(std::function<void(const std::string&)> console);
  static void console(const std::string& line);
  // Standard error: what stops the log itself, such as a log file that cannot be opened.
  static void setErrorOutput(std::function<void(const std::string&)> output);
  static void errorOutput(const std::string& line);
};

}  // namespace vexmap
