// The running thread's call stack as the debug log shows it: kiln's stack trace, with the
// files inside the source tree named from its top.
#pragma once

#include <vector>

#include "kiln/platform/stack_trace.h"

namespace vexmap {

// A frame's file is relative to the source tree where it lies inside it.
using CallFrame = kiln::StackFrame;

// Innermost first, starting at the caller of callStack. A binary without debug information
// still gives the names of its symbols.
std::vector<CallFrame> callStack();

}  // namespace vexmap
