// Scripts drive an app from outside: one command per line, '#' starts a comment.
//
//   wait MS · tap X Y · tap-id ID · touch began|moved|ended X Y · drag X1 Y1 X2 Y2 MS ·
//   key back|menu|NAME · orient portrait|portraitUpsideDown|landscapeLeft|landscapeRight ·
//   tilt GX GY · type TEXT · shot FILE.png · expect-scene NAME · quit
//
// A check that fails (expect-scene, a tap-id or a type that finds nothing to act on) ends the
// run with status 1; a command that cannot run at all, with status 2.
#pragma once

#include <functional>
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

// Reads a script. A line that is not a command, or whose values are not numbers within the
// limits above, makes the whole script fail with that line's number.
ParsedScript parseScript(std::string_view text);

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

// Runs the commands in order on the engine. The run stops at the first failed check or at
// `quit`, or when the app asks to quit.
ScriptResult runScript(Engine& engine, const std::vector<ScriptCommand>& commands,
                       const ScriptHooks& hooks);

}  // namespace kiln
