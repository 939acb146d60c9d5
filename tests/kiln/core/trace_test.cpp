/*
 * Follows trace events from a write to the places they end up: the file, the stored error, the
 * error handler and an attached recorder. A virtual clock moved by hand supplies the time, so
 * whole lines can be compared.
 */
#include "kiln/core/trace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace kiln {
namespace {

namespace fs = std::filesystem;

TEST(Trace, WritesOneLinePerEventWithTimeAndKindFirst) {
  fs::path file = fs::temp_directory_path() / ("kiln-trace-" + std::to_string(::getpid()));
  VirtualClock clock;
  std::string error;
  {
    // This block ends the trace's life before the file is read back, so the comparison sees the
    // file as a finished trace leaves it.
    Trace trace(clock);
    ASSERT_TRUE(trace.open(file.string(), &error)) << error;
    clock.advanceTo(12.5);
    trace.write("scene", Table{{"name", "main"}});
    trace.write("ad.hide");
    EXPECT_EQ(trace.writeError(), "");
  }
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(),
            "{\"t\":12.5,\"ev\":\"scene\",\"name\":\"main\"}\n{\"t\":12.5,\"ev\":\"ad.hide\"}\n");
  fs::remove(file);
}

TEST(Trace, AFileThatCannotBeWrittenIsReportedOnceByPathAndTheObserverGoesOn) {
  VirtualClock clock;
  Trace trace(clock);
  std::string error;
  ASSERT_TRUE(trace.open("/dev/full", &error)) << error;  // opens, but every write fails
  std::vector<std::string> reported;
  trace.setWriteErrorHandler([&](const std::string& message) { reported.push_back(message); });
  TraceRecorder recorder;
  recorder.attach(trace);
  trace.write("scene", Table{{"name", "splash"}});
  trace.write("scene", Table{{"name", "main"}});
  // Two writes fail but one message arrives.
  EXPECT_EQ(reported,
            std::vector<std::string>{"cannot write trace file /dev/full: No space left on device"});
  EXPECT_EQ(trace.writeError(), reported.front());
  // Neither event reached the file, yet the recorder holds both.
  EXPECT_EQ(recorder.of("scene").size(), 2u);

  EXPECT_FALSE(trace.open("/nonexistent-folder/trace.jsonl", &error));
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(error.rfind("cannot write trace file /nonexistent-folder/trace.jsonl: ", 0), 0u)
      << error;
}

}  // namespace
}  // namespace kiln
