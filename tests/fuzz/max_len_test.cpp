// A fuzz target's cap reaches libFuzzer's command line unless that sets a length of its own.
#include "max_len.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> after(std::vector<std::string> given, std::size_t maxLen) {
  std::vector<char*> args;
  for (auto& arg : given) args.push_back(arg.data());
  args.push_back(nullptr);
  int argc = static_cast<int>(given.size());
  char** argv = args.data();
  fuzz::defaultMaxLen(&argc, &argv, maxLen);
  EXPECT_EQ(argv[argc], nullptr) << "the arguments end in a null, as main's do";
  return std::vector<std::string>(argv, argv + argc);
}

TEST(FuzzMaxLen, TheCapIsAddedUnlessAMaxLenIsGiven) {
  struct Case {
    std::vector<std::string> given;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {{"fuzz_x"}, {"fuzz_x", "-max_len=1048576"}},
      {{"fuzz_x", "corpus", "seeds"}, {"fuzz_x", "corpus", "seeds", "-max_len=1048576"}},
      // Other flags that begin alike are not a length.
      {{"fuzz_x", "-max_total_time=30", "corpus"},
       {"fuzz_x", "-max_total_time=30", "corpus", "-max_len=1048576"}},
      {{"fuzz_x", "-max_len=77", "corpus"}, {"fuzz_x", "-max_len=77", "corpus"}},
      {{"fuzz_x", "corpus", "-max_len=0"}, {"fuzz_x", "corpus", "-max_len=0"}},
  };
  for (const Case& c : cases) EXPECT_EQ(after(c.given, 1 << 20), c.expected);
}

}  // namespace
