// Runs vexmap as the command line asks: makes the engine, starts the app, drives it.
#pragma once

#include "vexmap/command_line.h"

namespace vexmap {

// The process's exit status: 0 fine, 1 a failed start or check, 2 a script that cannot run.
int run(const Options& options, const char* argv0);

}  // namespace vexmap
