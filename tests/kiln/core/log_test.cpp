#include "kiln/core/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/headless_engine.h"

namespace kiln {
namespace {

// What is logged once is said once in each run: a second engine (a new run in the same
// process, as each test is) says it again.
TEST(LogOnce, AMessageIsSaidOncePerRun) {
  std::vector<std::string> lines;
  setLogSink([&](LogLevel, const std::string& message) { lines.push_back(message); });
  for (int run = 0; run < 2; ++run) {
    auto engine = testing::makeHeadlessEngine();
    logOnce(LogLevel::Warn, "said once");
    logOnce(LogLevel::Warn, "said once");
  }
  setLogSink({});
  EXPECT_EQ(lines, (std::vector<std::string>{"said once", "said once"}));
}

}  // namespace
}  // namespace kiln
