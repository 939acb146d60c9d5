/*
 * Turns script text into checked commands and plays them on an Engine. parseScriptLine splits a
 * line, matches its verb against a table and checks the arguments, so the code that runs commands
 * indexes and converts them without testing again. ScriptReader pulls lines from a stream and
 * stops for good at the first bad one; ScriptFile feeds it from a file, parseScript from memory.
 * runScript plays wait and drag itself, since they let loop time pass, and hands the other verbs
 * to runCommand.
 */
#include "kiln/script/script.h"

#include <cmath>
#include <optional>
#include <set>
#include <sstream>
#include <streambuf>

#include "kiln/backend/backend.h"
#include "kiln/core/decimal.h"
#include "kiln/core/utf8.h"
#include "kiln/engine.h"
#include "kiln/platform/files.h"

namespace kiln {
namespace {

// The argument count is settled from this before check() runs, which is why check() can index
// `args` freely.
struct Shape {
  const char* verb;
  int minArgs;
  int maxArgs;  // -1: the rest of the line
};

// A verb added here also needs a branch in runCommand or runScript: without one it parses, then
// fails with status 2 when it is played.
constexpr Shape kShapes[] = {
    {"wait", 1, 1}, {"tap", 2, 2},          {"tap-id", 1, 1}, {"tap-shown", 1, 1}, {"touch", 3, 3},
    {"drag", 5, 5}, {"key", 1, 1},          {"orient", 1, 1}, {"tilt", 2, 2},      {"type", 1, -1},
    {"shot", 1, 1}, {"expect-scene", 1, 1}, {"quit", 0, 0},
};

// `out` keeps its old value when the text is no number; num() gets its 0 that way.
bool isNumber(const std::string& s, double* out = nullptr) {
  std::optional<double> v = parseDecimal(s);
  if (!v) return false;
  if (out) *out = *v;
  return true;
}

double num(const std::string& s) {
  double v = 0;
  isNumber(s, &v);
  return v;
}

// Fifteen digits print a day as 86400000; the stream's default of six would give 8.64e+07.
std::string numberText(double v) {
  std::ostringstream out;
  out.precision(15);
  out << v;
  return out.str();
}

// Arguments [from, to) must be numbers of at most `limit` either way from 0.
std::string needNumbers(const ScriptCommand& c, std::size_t from, std::size_t to, double limit,
                        const char* what) {
  for (std::size_t i = from; i < to; ++i) {
    double v = 0;
    if (!isNumber(c.args[i], &v)) return "'" + c.args[i] + "' is not a number";
    if (std::abs(v) > limit)
      return std::string(what) + " '" + c.args[i] + "' is beyond " + numberText(limit) +
             " either way";
  }
  return "";
}

// A time of 0 to kScriptMaxMs.
std::string needTime(const std::string& arg, const char* verb) {
  double v = 0;
  if (!isNumber(arg, &v) || v < 0 || v > kScriptMaxMs)
    return std::string(verb) + " takes milliseconds from 0 to " + numberText(kScriptMaxMs) +
           " (a day)";
  return "";
}

// Checks a command's arguments; an empty answer means it reads.
std::string check(const ScriptCommand& c) {
  static const std::set<std::string> phases{"began", "moved", "ended", "cancelled"};
  static const std::set<std::string> orientations{"portrait", "portraitUpsideDown", "landscapeLeft",
                                                  "landscapeRight"};
  // Verbs without a branch below, such as key or tap-id, pass on their argument count alone.
  if (c.verb == "wait") return needTime(c.args[0], "wait");
  if (c.verb == "tap") return needNumbers(c, 0, 2, kScriptMaxCoordinate, "coordinate");
  if (c.verb == "tilt") return needNumbers(c, 0, 2, kScriptMaxGravity, "gravity");
  if (c.verb == "touch") {
    if (!phases.count(c.args[0])) return "touch takes began, moved, ended or cancelled";
    return needNumbers(c, 1, 3, kScriptMaxCoordinate, "coordinate");
  }
  if (c.verb == "drag") {
    if (auto e = needNumbers(c, 0, 4, kScriptMaxCoordinate, "coordinate"); !e.empty()) return e;
    return needTime(c.args[4], "drag");
  }
  if (c.verb == "orient" && !orientations.count(c.args[0]))
    return "orient takes portrait, portraitUpsideDown, landscapeLeft or landscapeRight";
  // The length is tested first because the next test subtracts 4 from it, which would wrap round
  // for a shorter name. Five is one character plus ".png", so a bare ".png" is refused too.
  if (c.verb == "shot" && c.args[0].size() < 5) return "shot takes a file name ending in .png";
  if (c.verb == "shot" && c.args[0].substr(c.args[0].size() - 4) != ".png")
    return "shot takes a file name ending in .png";
  return "";
}

}  // namespace

// An empty result has two meanings: a blank or comment line leaves `error` as it was, a bad line
// fills it. The caller passes an empty string and looks at it afterwards. `error` must not be
// null.
std::optional<ScriptCommand> parseScriptLine(std::string_view text, int number,
                                             std::string* error) {
  std::string raw(text);
  // getline leaves the '\r' of a CRLF line in place, and `type` would otherwise type it.
  if (!raw.empty() && raw.back() == '\r') raw.pop_back();
  const std::string& line = raw;
  auto first = line.find_first_not_of(" \t");
  if (first == std::string::npos || line[first] == '#') return std::nullopt;
  ScriptCommand c;
  c.line = number;
  std::istringstream words(line);
  words >> c.verb;
  // For "  type  hi", `first` is 2 and `verbEnd` 6; one of the two spaces after the verb is
  // dropped, so `rest` is " hi".
  auto verbEnd = line.find(c.verb, first) + c.verb.size();
  // The rest of the line after the one space or tab that ends the verb, as written: text to
  // type may begin with spaces.
  c.rest = line.substr(std::min(line.size(), verbEnd));
  if (!c.rest.empty() && (c.rest[0] == ' ' || c.rest[0] == '\t')) c.rest.erase(0, 1);
  const Shape* shape = nullptr;
  for (const auto& s : kShapes)
    if (c.verb == s.verb) shape = &s;
  auto fail = [&](const std::string& why) -> std::optional<ScriptCommand> {
    *error = "line " + std::to_string(number) + ": " + why + ": " + raw;
    return std::nullopt;
  };
  if (!shape) return fail("unknown command '" + c.verb + "'");
  if (shape->maxArgs < 0) {
    // The rest of the line is one argument, spaces and '#' included.
    if (c.rest.empty()) return fail(c.verb + " needs text");
    c.args.push_back(c.rest);
  } else {
    std::string w;
    while (words >> w) {
      // Only a word that begins with '#' starts a comment: "tap 3 4 # here" has two arguments,
      // while "tap-id a#b" keeps its id whole.
      if (w[0] == '#') break;  // a comment after the arguments
      c.args.push_back(w);
    }
    int n = static_cast<int>(c.args.size());
    if (n < shape->minArgs || n > shape->maxArgs)
      return fail(
          c.verb + " takes " + std::to_string(shape->minArgs) +
          (shape->minArgs == shape->maxArgs ? "" : " to " + std::to_string(shape->maxArgs)) +
          " argument" + (shape->maxArgs == 1 ? "" : "s"));
  }
  // Must stay after the count test above, as check() reads arguments by position.
  if (auto why = check(c); !why.empty()) return fail(why);
  return c;
}

// False means either the end of the script or an error; ok() tells which. After an error each
// later call returns false at once, so the first error is the one kept.
bool ScriptReader::next(ScriptCommand* command) {
  if (!ok()) return false;
  std::string raw;
  while (std::getline(in_, raw)) {
    ++lines_;
    // getline drops the newline, so it is counted back in unless the text ended without one:
    // "ab\ncd" counts 3, then 2.
    bytes_ += raw.size() + (in_.eof() ? 0 : 1);
    if (bytes_ > maxBytes_) {
      errorLine_ = lines_;
      error_ = "line " + std::to_string(lines_) + ": the script is larger than " +
               std::to_string(maxBytes_) + " bytes";
      return false;
    }
    std::string why;
    auto c = parseScriptLine(raw, lines_, &why);
    if (!why.empty()) {
      errorLine_ = lines_;
      error_ = std::move(why);
      return false;
    }
    // Blank and comment lines count as lines and bytes, but not as commands.
    if (!c) continue;
    ++commands_;
    *command = std::move(*c);
    return true;
  }
  return false;
}

namespace {

// The bytes of an open file as a stream, read a block at a time; a failed read ends the stream
// and is kept by the file.
class FileBuffer : public std::streambuf {
 public:
  explicit FileBuffer(InputFile& file) : file_(file) {}

 protected:
  // Runs when the block is used up. A read of 0 bytes looks the same to the reader whether the
  // file ended or failed, so ScriptFile::error() asks the file as well.
  int_type underflow() override {
    std::size_t n = file_.read(block_, sizeof block_);
    if (n == 0) return traits_type::eof();
    setg(block_, block_, block_ + n);
    // to_int_type keeps a 0xFF byte from being taken for the end of the stream.
    return traits_type::to_int_type(*gptr());
  }

 private:
  InputFile& file_;
  char block_[65536];
};

}  // namespace

// The order of the members matters: each of buffer, in and reader is built on the one before it,
// starting from file, and they are destroyed in reverse.
struct ScriptFile::Source {
  Source(std::string path, std::size_t maxBytes)
      : path(std::move(path)), buffer(file), in(&buffer), reader(in, maxBytes) {}
  std::string path;
  InputFile file;
  FileBuffer buffer;
  std::istream in;
  ScriptReader reader;
};

ScriptFile::ScriptFile() = default;
ScriptFile::~ScriptFile() = default;

// The script open before is dropped first, so after a failure none is open, and next() returns
// false.
bool ScriptFile::open(const std::string& path, std::size_t maxBytes, std::string* error) {
  source_.reset();
  auto source = std::make_unique<Source>(path, maxBytes);
  std::string why;
  if (!source->file.open(path, maxBytes, &why)) {
    *error = "cannot read script " + path + ": " + why;
    return false;
  }
  source_ = std::move(source);
  return true;
}

bool ScriptFile::next(ScriptCommand* command) {
  return source_ && source_->reader.next(command);
}

std::string ScriptFile::error() const {
  if (!source_) return "";
  if (!source_->reader.ok()) return source_->path + ": " + source_->reader.error();
  if (const std::string& why = source_->file.readError(); !why.empty())
    return "cannot read script " + source_->path + ": " + why;
  return "";
}

std::size_t ScriptFile::commandsRead() const {
  return source_ ? source_->reader.commandsRead() : 0;
}

std::optional<std::size_t> checkScriptFile(const std::string& path, std::size_t maxBytes,
                                           std::string* error) {
  ScriptFile file;
  if (!file.open(path, maxBytes, error)) return std::nullopt;
  // Each command is read only to be checked, and the next one overwrites it.
  for (ScriptCommand c; file.next(&c);) {
  }
  if (auto why = file.error(); !why.empty()) {
    *error = why;
    return std::nullopt;
  }
  return file.commandsRead();
}

// All or nothing: one bad line also discards the good commands before it.
ParsedScript parseScript(std::string_view text) {
  ParsedScript out;
  std::istringstream in{std::string(text)};
  ScriptReader reader(in);
  for (ScriptCommand c; reader.next(&c);) out.commands.push_back(std::move(c));
  if (!reader.ok()) {
    out.commands.clear();
    out.errorLine = reader.errorLine();
    out.error = reader.error();
  }
  return out;
}

// One step a frame, rounded to the nearest; at least one, so that a drag of 0 ms still moves and
// drag() never divides by zero.
int dragSteps(double ms) {
  return std::max(1, static_cast<int>(std::lround(ms / RunLoop::kFrameMs)));
}

double scriptNumber(const std::string& text) {
  return num(text);
}

namespace {

void drag(Engine& engine, double x1, double y1, double x2, double y2, double ms) {
  engine.touch("began", x1, y1);
  int steps = dragSteps(ms);
  for (int i = 1; i <= steps; ++i) {
    // Time passes before each move, so the last one lands on the end point when `ms` is up. From 0
    // to 100 in four steps, the moves are at 25, 50, 75 and 100.
    engine.loop().runFor(ms / steps);
    double f = static_cast<double>(i) / steps;
    engine.touch("moved", x1 + (x2 - x1) * f, y1 + (y2 - y1) * f);
  }
  engine.touch("ended", x2, y2);
}

// Status 1 is for an app not in the state the script needs, 2 for a command that could not be
// carried out.
ScriptResult fail(int status, const ScriptCommand& c, const std::string& why) {
  return {status, "line " + std::to_string(c.line) + ": " + why};
}

}  // namespace

std::string typeKeystrokes(Engine& engine, std::string_view text) {
  const char* const kNoFocus = "no text box has the keyboard focus";
  // Asked up front so that empty text without a focus is reported too.
  if (!engine.keyboard().focus()) return kNoFocus;
  for (std::size_t at = 0; at < text.size();) {
    bool typed = true;
    // The escapes are two characters each. A backslash before anything else, or at the end of the
    // text, matches none of them and is typed as it stands.
    if (text.substr(at, 2) == "\\n") {
      typed = engine.editKey(EditKey::Return);
      at += 2;
    } else if (text.substr(at, 2) == "\\a") {
      typed = engine.editKey(EditKey::SelectAll);
      at += 2;
    } else if (text.substr(at, 2) == "\\\\") {
      typed = engine.typeText("\\");
      at += 2;
    } else {
      // One character a keystroke; a byte that begins none is typed alone, and dropped there.
      std::size_t n = std::max<std::size_t>(1, utf8CharLength(text, at));
      typed = engine.typeText(std::string(text.substr(at, n)));
      at += n;
    }
    // What a keystroke set off may have taken the focus away.
    if (!typed) return kNoFocus;
  }
  return "";
}

// Expects a command that has passed parseScriptLine, as it indexes the arguments unchecked. It
// does not run the loop itself, so wait and drag end in the last branch.
ScriptResult runCommand(Engine& engine, const ScriptCommand& c, const ScriptHooks& hooks) {
  const auto& a = c.args;
  if (c.verb == "tap") {
    engine.tap(num(a[0]), num(a[1]));
  } else if (c.verb == "tap-id" || c.verb == "tap-shown") {
    auto object = engine.stage().findById(a[0]);
    if (object) {
      Point centre = object->contentBounds().centre();
      engine.tap(centre.x, centre.y);
    } else if (c.verb == "tap-id") {
      return fail(1, c, "no visible object with id '" + a[0] + "'");
    }
  } else if (c.verb == "touch") {
    engine.touch(a[0], num(a[1]), num(a[2]));
  } else if (c.verb == "key") {
    engine.key(a[0]);
  } else if (c.verb == "orient") {
    engine.orient(a[0]);
  } else if (c.verb == "tilt") {
    engine.tilt(num(a[0]), num(a[1]));
  } else if (c.verb == "type") {
    if (auto why = typeKeystrokes(engine, a[0]); !why.empty()) return fail(1, c, why);
  } else if (c.verb == "shot") {
    std::string error;
    if (!engine.backend().shot(engine, a[0], &error)) return fail(2, c, error);
  } else if (c.verb == "expect-scene") {
    if (!hooks.currentScene) return fail(2, c, "this app has no scenes");
    std::string shown = hooks.currentScene();
    if (shown != a[0])
      return fail(1, c, "expected scene '" + a[0] + "' but the scene shown is '" + shown + "'");
  } else if (c.verb == "quit") {
    engine.loop().quit(0);
  } else {
    return fail(2, c, "'" + c.verb + "' takes time: it is not a command of a moment");
  }
  return {};
}

// Stops at the first command that fails and returns its result; a loop that is quitting ends the
// script with status 0.
ScriptResult runScript(Engine& engine, const std::vector<ScriptCommand>& commands,
                       const ScriptHooks& hooks) {
  for (const auto& c : commands) {
    if (engine.loop().quitting()) break;
    const auto& a = c.args;
    if (c.verb == "wait") {
      engine.loop().runFor(num(a[0]));
    } else if (c.verb == "drag") {
      drag(engine, num(a[0]), num(a[1]), num(a[2]), num(a[3]), num(a[4]));
    } else if (auto result = runCommand(engine, c, hooks); result.status != 0) {
      return result;
    }
    // After a quit the loop is not run again, not even for the zero-length turn below.
    if (engine.loop().quitting()) break;
    // Let what the command set off run before the next one, as a device would.
    engine.loop().runFor(0);
  }
  return {};
}

}  // namespace kiln
