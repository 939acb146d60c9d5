#include "vexmap/requires/run_state.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace vexmap {
namespace {

std::vector<std::string> gone;  // what the slots below saw as they went, in order

struct First {
  int value = 0;
  ~First() { gone.push_back("first"); }
};
struct Second {
  int value = 0;
  // Reaches the slot made before it while it goes: that one is still there.
  ~Second() { gone.push_back("second saw first=" + std::to_string(runState<First>().value)); }
};
struct MadeWhileGoing {
  ~MadeWhileGoing() { gone.push_back("made while going"); }
};
struct MakesAnotherWhileGoing {
  ~MakesAnotherWhileGoing() {
    runState<MadeWhileGoing>();
    gone.push_back("maker");
  }
};

class RunStateTest : public ::testing::Test {
 protected:
  void SetUp() override { gone.clear(); }
};

TEST_F(RunStateTest, ASlotIsMadeOnFirstUseAndIsTheSameThereafter) {
  RunState run;
  EXPECT_EQ(runState<First>().value, 0);
  runState<First>().value = 7;
  EXPECT_EQ(&runState<First>(), &run.slot<First>());
  EXPECT_EQ(runState<First>().value, 7);
  EXPECT_EQ(runState<Second>().value, 0);  // another type, another slot
}

TEST_F(RunStateTest, EverySlotGoesWithTheRunTheLastMadeFirst) {
  {
    RunState run;
    runState<First>().value = 3;
    runState<Second>();
  }
  EXPECT_EQ(gone, (std::vector<std::string>{"second saw first=3", "first"}));
}

TEST_F(RunStateTest, ASlotMadeWhileAnotherGoesGoesToo) {
  {
    RunState run;
    runState<MakesAnotherWhileGoing>();
  }
  EXPECT_EQ(gone, (std::vector<std::string>{"maker", "made while going"}));
}

// A new run starts from every module's first value; a run made inside another (a test's own
// nested run) hides the outer one until it goes.
TEST_F(RunStateTest, ANewRunStartsAfreshAndANestedRunHidesTheOuterOne) {
  {
    RunState run;
    runState<First>().value = 5;
  }
  RunState outer;
  EXPECT_EQ(runState<First>().value, 0);
  runState<First>().value = 1;
  {
    RunState inner;
    EXPECT_EQ(&RunState::current(), &inner);
    EXPECT_EQ(runState<First>().value, 0);
  }
  EXPECT_EQ(&RunState::current(), &outer);
  EXPECT_EQ(runState<First>().value, 1);
  outer.clear();
  EXPECT_EQ(runState<First>().value, 0);
}

TEST_F(RunStateTest, ModuleStateOutsideARunIsAnError) {
  EXPECT_FALSE(RunState::exists());
  EXPECT_THROW(runState<First>(), std::logic_error);
}

}  // namespace
}  // namespace vexmap
