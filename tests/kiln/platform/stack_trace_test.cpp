// The call stack, named from this program's own debug information.
#include "kiln/platform/stack_trace.h"

#include <gtest/gtest.h>

#include <string>

namespace kiln {

constexpr int kWhereLine = __LINE__ + 1;
[[gnu::noinline]] std::vector<StackFrame> stackFromHere() {
  auto frames = stackTrace();
  asm volatile("");  // not a tail call: this frame stays on the stack
  return frames;
}

namespace {

TEST(StackTrace, StartsAtItsCallerNamedWithItsFileAndLine) {
  std::vector<StackFrame> frames = stackFromHere();
  ASSERT_GE(frames.size(), 2u);
  EXPECT_EQ(frames[0].function, "kiln::stackFromHere");
  EXPECT_EQ(frames[0].line, kWhereLine);
  EXPECT_TRUE(frames[0].file.ends_with("tests/kiln/platform/stack_trace_test.cpp"))
      << frames[0].file;
  EXPECT_EQ(frames[0].module, "kiln_platform_stack_test");
  EXPECT_NE(frames[1].function.find("StackTrace_StartsAtItsCallerNamedWithItsFileAndLine_Test"),
            std::string::npos)
      << frames[1].function;
}

}  // namespace
}  // namespace kiln
