// The order of a replace's steps, which is what makes it survive a power cut: the new bytes are
// written and synced, and the file closed, before it is renamed over the old one, and the
// folder that holds the new name is synced after.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "kiln/core/clock.h"
#include "kiln/core/trace.h"
#include "kiln/device/device.h"
#include "kiln/platform/files.h"

namespace kiln {
namespace {

namespace fs = std::filesystem;

struct FilesDurabilityTest : ::testing::Test {
  fs::path root = fs::temp_directory_path() / ("kiln-durable-" + std::to_string(::getpid()));
  void SetUp() override {
    fs::remove_all(root);
    fs::create_directories(root);
  }
  void TearDown() override { fs::remove_all(root); }
};

// "write a.tmp" and the like, the temporary file's random part shown as RANDOM.
std::vector<std::string> shown(const std::vector<FileStep>& steps) {
  std::vector<std::string> out;
  for (const auto& s : steps) {
    std::string name = fs::path(s.path).filename().string();
    if (auto dot = name.find('.'); dot != std::string::npos && name.ends_with(".tmp"))
      name = name.substr(0, dot) + ".RANDOM.tmp";
    out.push_back(std::string(stepName(s.step)) + " " + name);
  }
  return out;
}

TEST_F(FilesDurabilityTest, EveryReplaceWritesSyncsClosesRenamesAndSyncsTheFolderInThatOrder) {
  const std::string folder = root.filename().string();
  VirtualClock clock;
  Trace trace{clock};
  struct Case {
    const char* what;
    std::function<void(const fs::path& file)> replace;
    std::vector<std::string> steps;
  } cases[] = {
      {"a replace",
       [](const fs::path& file) { replaceFile(file.string(), "new\n", nullptr); },
       {"create kept.RANDOM.tmp", "write kept.RANDOM.tmp", "sync kept.RANDOM.tmp",
        "close kept.RANDOM.tmp", "rename kept", "sync folder " + folder}},
      // Nothing to write, but a file of no bytes must be as durable as any other.
      {"an empty replace",
       [](const fs::path& file) { replaceFile(file.string(), "", nullptr); },
       {"create kept.RANDOM.tmp", "sync kept.RANDOM.tmp", "close kept.RANDOM.tmp", "rename kept",
        "sync folder " + folder}},
      {"the device's id",
       [&](const fs::path&) {
         DeviceConfig c;
         c.documents = root.string();
         Device(c, trace).deviceId();
       },
       {"create device-id.RANDOM.tmp", "write device-id.RANDOM.tmp", "sync device-id.RANDOM.tmp",
        "close device-id.RANDOM.tmp", "rename device-id", "sync folder " + folder}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FileStepRecorder recorder;
    c.replace(root / "kept");
    EXPECT_EQ(shown(recorder.steps()), c.steps);
  }
}

TEST_F(FilesDurabilityTest, AFolderThatCannotBeSyncedIsReportedWithTheNewFileInPlace) {
  const fs::path file = root / "kept";
  ASSERT_TRUE(replaceFile(file.string(), "old\n", nullptr));
  std::string error;
  {
    ReplaceFileFault fault(ReplaceStep::SyncFolder, EIO);
    // The rename is done: the new bytes are the file's, only their surviving a power cut is
    // in doubt, and that is said.
    EXPECT_TRUE(replaceFile(file.string(), "new\n", &error));
  }
  EXPECT_EQ(error.rfind("cannot sync the folder of " + file.string(), 0), 0u) << error;
  EXPECT_EQ(readFile(file.string(), 100).text.value_or("?"), "new\n");
  EXPECT_EQ(listFolder(root.string()), std::vector<std::string>{"kept"});
}

}  // namespace
}  // namespace kiln
