// The run loop in a browser: the page may not block, so the browser calls the loop once per
// animation frame, and nothing waits for input between turns.
#pragma once

namespace kiln {

class RunLoop;

// Hands `loop` to the browser and does not return to the caller: the caller's frame, and all
// it holds, stays as it is for as long as the page runs the loop. When the loop quits, the
// browser stops calling it and the exit status is written to the console.
[[noreturn]] void runInBrowser(RunLoop& loop);

}  // namespace kiln
