#include "kiln/backend/web/browser_loop.h"

#include <emscripten.h>
#include <emscripten/stack.h>

#include <cstdio>

#include "kiln/core/run_loop.h"

namespace kiln {
namespace {

void turnOnce(void* arg) {
  auto& loop = *static_cast<RunLoop*>(arg);
  loop.turn();
  if (!loop.quitting()) return;
  emscripten_cancel_main_loop();
  std::printf("the run ended with status %d\n", loop.exitStatus());
  std::fflush(stdout);
}

}  // namespace

// "Simulating an infinite loop" leaves main by an exception, and on its way out each call
// that may throw puts the stack pointer back where it was: the frames of main and its callees
// (the engine, the app, whatever `loop` works with) would be taken by the next call into the
// program, a touch's or the sound's if not the loop's own. Once main is left, the stack goes on
// from below them, where this call stands, so that they stay as they are.
void keepCallersFrames() {
  EM_ASM(
      {
        var kept = $0;
        addOnPostRun(function() { stackRestore(kept); });
      },
      emscripten_stack_get_current());
}

void runInBrowser(RunLoop& loop) {
  keepCallersFrames();
  // A frame rate of 0: the browser's animation frames.
  emscripten_set_main_loop_arg(turnOnce, &loop, 0, /*simulate_infinite_loop=*/1);
  __builtin_unreachable();
}

}  // namespace kiln
