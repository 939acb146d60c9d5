// The running thread's call stack, each frame named from the binaries' own debug information:
// the function, the file and the line where its definition begins. Calls that the compiler
// inlined are frames of their own, as they are in the source. Each platform implements it in
// its folder (platform/desktop reads the debug information with elfutils' libdw).
#pragma once

#include <string>
#include <vector>

namespace kiln {

struct StackFrame {
  std::string function;  // demangled, without parameters; "" when unknown
  std::string file;      // as the debug information names it; "" when unknown
  int line = 0;          // where the function's definition begins; 0 when unknown
  std::string module;    // the binary or library's file name; "" when unknown
};

// Innermost first, starting at the caller of stackTrace. A binary without debug information
// still gives the names of its symbols (those of the dynamic symbol table where it is
// stripped); a platform that cannot walk the stack answers nothing.
std::vector<StackFrame> stackTrace();

}  // namespace kiln
