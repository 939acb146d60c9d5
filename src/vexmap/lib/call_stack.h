// The running thread's call stack, each frame named from the binary's own debug information
// (through elfutils' libdw): the function, the file and the line where its definition begins.
// Calls that the compiler inlined are frames of their own, as they are in the source.
#pragma once

#include <string>
#include <vector>

namespace vexmap {

struct CallFrame {
  std::string function;  // demangled, without parameters; "" when unknown
  std::string file;      // relative to the source tree where it lies inside it; "" when unknown
  int line = 0;          // where the function's definition begins; 0 when unknown
  std::string module;    // the binary or library's file name; "" when unknown
};

// Innermost first, starting at the caller of callStack. A binary without debug information
// still gives the names of its symbols.
std::vector<CallFrame> callStack();

}  // namespace vexmap
