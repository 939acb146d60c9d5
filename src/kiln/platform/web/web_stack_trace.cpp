// Stack traces in a browser: the JavaScript engine's own stack, of which the wasm frames are
// kept. Their functions are named where the build keeps the names; no file or line is known.
#include <emscripten.h>

#include <sstream>
#include <string>

#include "kiln/platform/stack_trace.h"

namespace kiln {
namespace {

// "    at NAME (wasm://wasm/ID:wasm-function[N]:0xOFFSET)" or, without names,
// "    at wasm://wasm/ID:wasm-function[N]:0xOFFSET": the name without its parameters, or "".
std::string functionOf(const std::string& line) {
  auto at = line.find("at ");
  auto paren = line.find(" (wasm");
  if (at == std::string::npos || paren == std::string::npos || paren < at + 3) return "";
  std::string name = line.substr(at + 3, paren - at - 3);
  return name.substr(0, name.find('('));
}

}  // namespace

std::vector<StackFrame> stackTrace() {
  int size = emscripten_get_callstack(EM_LOG_JS_STACK, nullptr, 0);
  if (size <= 0) return {};
  std::string text(static_cast<std::size_t>(size), '\0');
  emscripten_get_callstack(EM_LOG_JS_STACK, text.data(), size);
  std::vector<StackFrame> frames;
  std::istringstream lines(text);
  bool first = true;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("wasm-function[") == std::string::npos) continue;  // the page's own script
    // The innermost wasm frame is this function's own.
    if (first) {
      first = false;
      continue;
    }
    frames.push_back({functionOf(line), "", 0, "index.wasm"});
  }
  return frames;
}

}  // namespace kiln
