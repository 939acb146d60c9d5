// Temporary files beside a target, stray ones left by a kill, and folders checked at start.
#include "kiln/platform/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace kiln {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder, cleared beforehand as well in case an earlier process with the
// same id left one behind, so names() lists only what the test itself brought about.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("kiln-files-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // A set makes the comparison independent of directory order.
  std::set<std::string> names() const {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
    return out;
  }
  fs::path dir;
};

TEST_F(FilesTest, TemporaryFilesHaveNamesOfTheirOwnAndGoUnlessCommitted) {
  const std::string target = (dir / "image").string();
  std::string error;
  {
    // Both are alive at once for the same target, so they cannot share a name.
    TemporaryFile a(target, ".part", &error), b(target, ".part", &error);
    ASSERT_TRUE(a.ok() && b.ok()) << error;
    EXPECT_NE(a.path(), b.path());
    EXPECT_EQ(fs::path(a.path()).parent_path(), dir);
    EXPECT_TRUE(a.path().ends_with(".part")) << a.path();
    ASSERT_TRUE(a.write("whole", &error)) << error;
    // Only a is committed and takes the target's name; b's file goes when the block ends.
    ASSERT_TRUE(a.commit(&error)) << error;
  }
  EXPECT_EQ(names(), std::set<std::string>{"image"}) << "the uncommitted one went";
  std::ifstream in(target);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "whole");
  // A stray one of these is what a later start removes.
  TemporaryFile left(target, ".part", &error);
  // Closing leaves the file on disk, so the first sweep removes one and the second finds none.
  left.close();
  EXPECT_EQ(removeStrayTemporaries(target, ".part"), 1u);
  EXPECT_EQ(removeStrayTemporaries(target, ".part"), 0u);
  EXPECT_EQ(names(), std::set<std::string>{"image"});
}

TEST_F(FilesTest, AFolderIsWritableOnlyWhereAFileCanBeMadeInIt) {
  std::ofstream(dir / "file") << "x";
  // Shaped like the check's own temporary file; the final listing shows that it was swept away.
  std::ofstream(dir / ".kiln-check.abcd1234.tmp") << "a check a kill cut short";
  struct Case {
    fs::path folder;
    bool writable;
    const char* why;
  } cases[] = {
      {dir / "new" / "nested", true, ""},
      {dir, true, ""},
      {"/proc", false, "cannot make a file in it"},
      {dir / "file", false, "not a folder"},
      {dir / "file" / "below", false, "cannot create the folder"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(checkWritableFolder(c.folder.string(), &error), c.writable) << c.folder;
    // An empty reason is found in any text, so the writable rows ask nothing of the message.
    EXPECT_NE(error.find(c.why), std::string::npos) << c.folder << ": " << error;
  }
  EXPECT_EQ(names(), (std::set<std::string>{"file", "new"})) << "the check leaves no file";
  // The missing folders were created by the check and stay, with nothing in them.
  EXPECT_TRUE(fs::is_empty(dir / "new" / "nested"));
}

}  // namespace
}  // namespace kiln
