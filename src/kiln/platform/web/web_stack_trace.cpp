// Stack traces in a browser: the JavaScript engine's own stack, whose wasm frames carry the
// functions' names (the build keeps them). No file or line is known.
#include <emscripten.h>

#include <sstream>
#include <string>

#include "kiln/platform/stack_trace.h"

namespace kiln {
namespace {

// "    at NAME (URL:LINE:COLUMN)" or "    at URL:LINE:COLUMN": the name, or "".
std::string functionOf(const std::string& line) {
  auto at = line.find("at ");
  if (at == std::string::npos) return "";
  auto start = at + 3, paren = line.find(" (", start);
  if (paren == std::string::npos) return "";
  return line.substr(start, paren - start);
}

}  // namespace

std::vector<StackFrame> stackTrace() {
  int size = emscripten_get_callstack(EM_LOG_C_STACK | EM_LOG_DEMANGLE, nullptr, 0);
  if (size <= 0) return {};
  std::string text(static_cast<std::size_t>(size), '\0');
  emscripten_get_callstack(EM_LOG_C_STACK | EM_LOG_DEMANGLE, text.data(), size);
  std::vector<StackFrame> frames;
  std::istringstream lines(text);
  bool pastSelf = false;
  for (std::string line; std::getline(lines, line);) {
    std::string function = functionOf(line);
    if (function.empty()) continue;
    // The frames of the browser's stack walk itself and of this function are not the caller's.
    if (!pastSelf) {
      pastSelf = function.find("kiln::stackTrace") != std::string::npos;
      continue;
    }
    frames.push_back({function, "", 0, "vexmap.wasm"});
  }
  return frames;
}

}  // namespace kiln
