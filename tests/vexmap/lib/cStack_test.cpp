/*
 * Checks the order in which each mode gives items back, the nil answer of an empty stack, and the
 * release of a very long one.
 */
#include "vexmap/lib/cStack.h"

#include <gtest/gtest.h>

namespace vexmap {
namespace {

TEST(cStack, TheTwoModesAnswerInTheirOrders) {
  struct Case {
    cStackModes mode;
    std::vector<int> popped;
  } cases[] = {{cStackModes::fifo, {3, 2, 1}}, {cStackModes::filo, {1, 2, 3}}};
  // After pushing 1, 2, 3, fifo pops 3 first and filo pops 1 first: go by these lists, not by the
  // names.
  for (const auto& c : cases) {
    cStack stack(c.mode);
    for (int i : {1, 2, 3}) stack.push(i);
    std::vector<int> got;
    while (!stack.empty()) got.push_back(static_cast<int>(stack.pop().asNumber()));
    EXPECT_EQ(got, c.popped);
    EXPECT_TRUE(stack.pop().isNil());
    stack.push(4);  // usable again once emptied
    EXPECT_EQ(stack.pop().asNumber(), 4);
  }
  EXPECT_EQ(cStack().mode(), cStackModes::fifo);
}

TEST(cStack, ALongStackIsFreedWithoutRecursion) {
  cStack stack(cStackModes::filo);
  // The real check comes at the end of the scope: a million nested destructor calls would exhaust
  // the call stack.
  for (int i = 0; i < 1000000; ++i) stack.push(i);
  EXPECT_FALSE(stack.empty());
}

}  // namespace
}  // namespace vexmap
