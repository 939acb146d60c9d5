#include "kiln/device/device.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "kiln/core/clock.h"
#include "kiln/core/trace.h"
#include "kiln/device/files.h"

namespace kiln {
namespace {

namespace fs = std::filesystem;

struct DeviceTest : ::testing::Test {
  fs::path root = fs::temp_directory_path() / ("kiln-device-" + std::to_string(::getpid()));
  VirtualClock clock;
  Trace trace{clock};

  void TearDown() override { fs::remove_all(root); }
  Device device() {
    DeviceConfig c;
    c.documents = (root / "documents").string();
    c.state = (root / "state").string();
    return Device(c, trace);
  }
};

TEST_F(DeviceTest, TheIdIsARandomUuidMadeOnceAndKept) {
  EXPECT_FALSE(fs::exists(root / "documents"));  // folders are made when first needed
  std::string id = device().deviceId();
  EXPECT_TRUE(
      std::regex_match(id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-"
                                      "[0-9a-f]{12}")))
      << id;
  EXPECT_EQ(device().deviceId(), id);  // a later run reads it back
  std::ifstream machine("/etc/machine-id");
  std::string hardware;
  if (machine >> hardware) {
    EXPECT_EQ(id.find(hardware.substr(0, 8)), std::string::npos);
  }

  std::ofstream(root / "documents" / "device-id") << "not an id\n";
  std::string fresh = device().deviceId();
  EXPECT_NE(fresh, id);
  EXPECT_EQ(device().deviceId(), fresh);
}

TEST_F(DeviceTest, TellsWhatItIs) {
  struct utsname u {};
  ASSERT_EQ(uname(&u), 0);
  Device d = device();
  EXPECT_EQ(d.platformName(), "Linux");
  EXPECT_EQ(d.platformVersion(), u.release);
  EXPECT_EQ(d.environment(), "device");
  EXPECT_EQ(*d.stateFolder(), (root / "state").string());
  EXPECT_TRUE(fs::is_directory(root / "state"));
}

TEST_F(DeviceTest, AFailedReplaceLeavesTheOldFileWhole) {
  fs::create_directories(root);
  fs::path file = root / "kept.txt";
  std::string error;
  ASSERT_TRUE(replaceFile(file.string(), "old\n", &error)) << error;
  fs::create_directory(root / "kept.txt.tmp");  // the temporary file cannot be made
  EXPECT_FALSE(replaceFile(file.string(), "new\n", &error));
  EXPECT_FALSE(error.empty());
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "old\n");
}

TEST_F(DeviceTest, TheResourceFolderIsTheNearestAssetsFolderHoldingTheMarker) {
  fs::create_directories(root / "app" / "bin" / "deep");
  fs::create_directories(root / "app" / "assets" / "data");
  std::ofstream(root / "app" / "assets" / "data" / "catalogue.json") << "{}";
  fs::create_directories(root / "app" / "bin" / "assets" / "data" / "catalogue.json");  // a folder
  fs::create_directories(root / "assets");
  std::ofstream(root / "assets" / "other.json") << "{}";
  struct Case {
    fs::path start;
    const char* marker;
    std::optional<fs::path> found;
  } cases[] = {
      {root / "app" / "bin" / "deep", "data/catalogue.json", root / "app" / "assets"},
      {root / "app", "data/catalogue.json", root / "app" / "assets"},
      {root / "app" / "bin", "other.json", root / "assets"},  // the nearer one lacks it
      {root / "app" / "bin", "missing.json", std::nullopt},
  };
  for (const auto& c : cases) {
    auto found = findFolderAbove(c.start.string(), "assets", c.marker);
    EXPECT_EQ(found, c.found ? std::optional(c.found->string()) : std::nullopt)
        << c.start << " " << c.marker;
  }
  // Beside this test binary no folder holds such a marker: the fallback is answered.
  EXPECT_EQ(Device::findResources("", "/fallback", "no-app-ships-this.marker"), "/fallback");
}

}  // namespace
}  // namespace kiln
