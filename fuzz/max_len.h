// Each target takes inputs as large as its reader accepts. libFuzzer would otherwise cut every
// input at a length guessed from the seeds (4,096 bytes for small ones), far below what a reply,
// a file or a script may hold. A target's LLVMFuzzerInitialize gives its reader's cap here; it
// is added to the command line unless that names a -max_len of its own.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace fuzz {

inline void defaultMaxLen(int* argc, char*** argv, std::size_t maxLen) {
  for (int i = 1; i < *argc; ++i)
    if (std::strncmp((*argv)[i], "-max_len=", 9) == 0) return;
  // libFuzzer keeps pointers into the arguments for the whole run.
  static std::string flag;
  static std::vector<char*> args;
  flag = "-max_len=" + std::to_string(maxLen);
  args.assign(*argv, *argv + *argc);
  args.push_back(flag.data());
  args.push_back(nullptr);
  *argv = args.data();
  *argc += 1;
}

}  // namespace fuzz

// The target's inputs reach `maxLen` bytes.
#define FUZZ_MAX_LEN(maxLen)                                           \
  extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {       \
    fuzz::defaultMaxLen(argc, argv, static_cast<std::size_t>(maxLen)); \
    return 0;                                                          \
  }
