// Runs vexmap as the command line asks: makes the engine, starts the app, drives it.
#pragma once

#include "vexmap/command_line.h"

namespace vexmap {

// Timing modes: --first-frame ends right after the first frame is presented (before any
// script); --frames N runs N frames back to back on the real clock, drawing each, after the
// script if there is one, and prints "frames N wall_s W cpu_s C ms_per_frame M".
// Before any window opens the folders are checked (see checkFolders in run.cpp), and the random
// draws are seeded: --seed N, else a fixed seed on the virtual clock, the time on the real one.
// The process's exit status: 0 fine, 1 a failed start or check, 2 a script that cannot run,
// 128 + the signal for a script that SIGINT or SIGTERM stopped before its end (the app
// without a script ends with 0 on either).
int run(const Options& options, const char* argv0);

}  // namespace vexmap
