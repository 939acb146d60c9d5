// Scripts drive an app from outside: one command per line, '#' starts a comment.
//
//   wait MS · tap X Y · tap-id ID · touch began|moved|ended X Y · drag X1 Y1 X2 Y2 MS ·
//   key back|menu|NAME · orient portrait|portraitUpsideDown|landscapeLeft|landscapeRight ·
//   tilt GX GY · type TEXT · shot FILE.png · expect-scene NAME · tap-shown ID · quit
//
// A check that fails (expect-scene, a tap-id or a type that finds nothing to act on) ends the
// run with status 1; a command that cannot run at all, with status 2. `tap-shown` taps the
// object only if it is shown, and else does nothing: a seeded random user writes it without
// knowing what a screen still moving will show.
//
// A script is read as it runs, a line at a time (ScriptReader, ScriptFile): a long one costs no
// more memory than a short one.
#pragma once

#include <cstddef>
#include <functional>
#include <istream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiln {

class Engine;

// The largest values a script may use. Beyond them a value is a mistake, not a test: on the
// virtual clock a huge time would step through every frame of it.
inline constexpr double kScriptMaxMs = 86'400'000;       // wait and drag times: a day
inline constexpr double kScriptMaxCoordinate = 100'000;  // content units either way from 0
inline constexpr double kScriptMaxGravity = 100;         // tilt, in g either way

struct ScriptCommand {
  int line = 0;
  std::string verb;
  std::vector<std::string> args;
  std::string rest;  // the text after the verb, as written (for `type`)
};

struct ParsedScript {
  std::vector<ScriptCommand> commands;
  int errorLine = 0;  // 0 when the script reads
  std::string error;  // "line N: ..." when it does not
  bool ok() const { return errorLine == 0; }
};

// Reads one line (its number given) as a command; nothing for a blank line or a comment, and
// nothing with `error` set ("line N: ...") for a line that is not a command or whose values are
// not numbers within the limits above.
std::optional<ScriptCommand> parseScriptLine(std::string_view line, int number, std::string* error);

// Reads a script's commands from a stream one at a time, holding only the line at hand. It
// stops at the first line that does not read, or past `maxBytes`, and says why with the line's
// number.
class ScriptReader {
 public:
  explicit ScriptReader(std::istream& in,
                        std::size_t maxBytes = std::numeric_limits<std::size_t>::max())
      : in_(in), maxBytes_(maxBytes) {}
  // The next command; false at the end of the script or at a line that does not read.
  bool next(ScriptCommand* command);
  bool ok() const { return errorLine_ == 0; }
  int errorLine() const { return errorLine_; }  // 0 while it reads
  const std::string& error() const { return error_; }
  std::size_t commandsRead() const { return commands_; }

 private:
  std::istream& in_;
  std::size_t maxBytes_;
  std::size_t bytes_ = 0;
  std::size_t commands_ = 0;
  int lines_ = 0;
  int errorLine_ = 0;
  std::string error_;
};

// Reads a whole script. A line that does not read makes the whole script fail with that line's
// number.
ParsedScript parseScript(std::string_view text);

// A script file, read as it runs. Only a regular file of at most `maxBytes` opens: a folder, a
// FIFO or a device is refused without waiting on it.
class ScriptFile {
 public:
  ScriptFile();
  ~ScriptFile();
  ScriptFile(const ScriptFile&) = delete;
  ScriptFile& operator=(const ScriptFile&) = delete;

  // False with `error` ("cannot read script PATH: WHY") when the file cannot be read.
  bool open(const std::string& path, std::size_t maxBytes, std::string* error);
  // The next command; false at the end, or where the file fails to read or a line does not
  // read: then error() says why.
  bool next(ScriptCommand* command);
  std::string error() const;
  std::size_t commandsRead() const;

 private:
  struct Source;
  std::unique_ptr<Source> source_;
};

// The first pass over a script file, holding nothing: the number of its commands, or nothing
// with `error` naming the file and the first line that does not read.
std::optional<std::size_t> checkScriptFile(const std::string& path, std::size_t maxBytes,
                                           std::string* error);

// What the app adds to the engine's commands.
struct ScriptHooks {
  // The name of the scene shown now; empty when the app has no scenes.
  std::function<std::string()> currentScene;
};

// `type TEXT`: the text as keystrokes, one character at a time, into the text box that has the
// keyboard focus, through the path a device's typing takes. "\n" is the Enter key and "\\"
// a backslash; any other backslash stands for itself. Empty when it typed, else why not.
std::string typeKeystrokes(Engine& engine, std::string_view text);

struct ScriptResult {
  int status = 0;       // 0 passed; 1 a check failed; 2 a command could not run
  std::string message;  // why it failed
};

// Runs one command that takes no time (any but `wait` and `drag`), as runScript does; `quit`
// asks the loop to quit.
ScriptResult runCommand(Engine& engine, const ScriptCommand& command, const ScriptHooks& hooks);

// A number argument of a command that read (a `wait`'s or a `drag`'s).
double scriptNumber(const std::string& text);
// The steps of a drag of `ms`: one touch move a frame, at least one.
int dragSteps(double ms);

// Runs the commands in order on the engine. The run stops at the first failed check or at
// `quit`, or when the app asks to quit.
ScriptResult runScript(Engine& engine, const std::vector<ScriptCommand>& commands,
                       const ScriptHooks& hooks);

}  // namespace kiln
