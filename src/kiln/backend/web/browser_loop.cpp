#include "kiln/backend/web/browser_loop.h"

#include <emscripten.h>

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

void runInBrowser(RunLoop& loop) {
  // A frame rate of 0: the browser's animation frames. "Simulating an infinite loop" leaves
  // this call by an exception that unwinds nothing, which keeps the caller's frame alive.
  emscripten_set_main_loop_arg(turnOnce, &loop, 0, /*simulate_infinite_loop=*/1);
  __builtin_unreachable();
}

}  // namespace kiln
