// Files written from their end or from empty: a log, a journal, a trace.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "kiln/platform/files.h"

namespace kiln {
namespace {

namespace fs = std::filesystem;

struct OutputFilesTest : ::testing::Test {
  fs::path root = fs::temp_directory_path() / ("kiln-output-" + std::to_string(::getpid()));
  // Built from `root`, so it must be declared after it.
  std::string file = (root / "log.txt").string();
  void SetUp() override {
    fs::remove_all(root);
    fs::create_directories(root);
  }
  void TearDown() override { fs::remove_all(root); }
  // The fallback text tells a file that cannot be read from one that is empty.
  std::string text() const { return readFile(file, 1000).text.value_or("(none)"); }
  // Each call is a complete opening, write and close. A failed ASSERT leaves only this helper, and
  // the calling test goes on.
  void writeOnce(OutputFile::Mode mode, const std::string& line) {
    OutputFile out;
    std::string error;
    ASSERT_TRUE(out.open(file, mode, &error)) << error;
    ASSERT_TRUE(out.write(line, &error)) << error;
    ASSERT_TRUE(out.close(&error)) << error;
  }
};

TEST_F(OutputFilesTest, AppendKeepsWhatEarlierOpeningsWroteAndTruncateStartsAfresh) {
  writeOnce(OutputFile::Mode::Append, "first run\n");
  writeOnce(OutputFile::Mode::Append, "second run\n");
  EXPECT_EQ(text(), "first run\nsecond run\n");
  writeOnce(OutputFile::Mode::Truncate, "alone\n");
  EXPECT_EQ(text(), "alone\n");
}

TEST_F(OutputFilesTest, WhatCannotBeOpenedOrWrittenIsSaidWithTheSystemsReason) {
  OutputFile out;
  std::string error;
  // A folder cannot be opened for writing. The failed open leaves the object closed, so the write
  // that follows is refused with the class's own message instead of a system reason.
  EXPECT_FALSE(out.open(root.string(), OutputFile::Mode::Append, &error));
  EXPECT_EQ(error, std::strerror(EISDIR));
  EXPECT_FALSE(out.isOpen());
  EXPECT_FALSE(out.write("lost\n", &error));
  EXPECT_EQ(error, "the file is not open");
  // It opens, but every write fails, as on a full disk.
  ASSERT_TRUE(out.open("/dev/full", OutputFile::Mode::Append, &error)) << error;
  // The error has to come from the write itself, not wait in a buffer until the file is closed.
  EXPECT_FALSE(out.write("lost\n", &error));
  EXPECT_EQ(error, std::strerror(ENOSPC));
}

}  // namespace
}  // namespace kiln
