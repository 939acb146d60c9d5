#include "vexmap/lib/call_stack.h"

#include <algorithm>
#include <string_view>

namespace vexmap {
namespace {

// A path inside the source tree is shown from the tree's top ("src/vexmap/app.cpp").
std::string shownPath(std::string_view path) {
#ifdef VEXMAP_SOURCE_DIR
  std::string_view root(VEXMAP_SOURCE_DIR "/");
  if (path.substr(0, root.size()) == root) path.remove_prefix(root.size());
#endif
  return std::string(path);
}

}  // namespace

[[gnu::noinline]] std::vector<CallFrame> callStack() {
  std::vector<CallFrame> frames = kiln::stackTrace();
  // The caller's stack begins after this function.
  auto own = std::find_if(frames.begin(), frames.end(),
                          [](const CallFrame& f) { return f.function == "vexmap::callStack"; });
  frames.erase(frames.begin(), own == frames.end() ? frames.begin() : own + 1);
  for (CallFrame& frame : frames) frame.file = shownPath(frame.file);
  return frames;
}

}  // namespace vexmap
