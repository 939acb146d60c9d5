// Where a binary finds its resource folder: where an installed tree keeps it, in a folder named
// "assets" beside or above the binary, or in the source tree.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "kiln/device/device.h"

namespace kiln {
namespace {

namespace fs = std::filesystem;

TEST(DeviceResources, AnInstalledTreeIsLookedInFirstThenBesideTheBinaryThenTheSourceTree) {
  fs::path root = fs::temp_directory_path() / ("kiln-resources-" + std::to_string(::getpid()));
  fs::remove_all(root);
  auto ship = [&](const fs::path& folder) {
    fs::create_directories(folder);
    std::ofstream(folder / "catalogue.json") << "{}";
  };
  ship(root / "usr" / "share" / "app" / "assets");
  ship(root / "usr" / "assets");  // an older layout: a folder above the binary
  ship(root / "opt" / "assets");
  fs::create_directories(root / "usr" / "bin");
  fs::create_directories(root / "opt" / "bin");
  fs::create_directories(root / "bare" / "bin");
  fs::create_directories(root / "bare" / "share" / "app" / "assets");  // without the marker
  const std::string installed = "../share/app/assets";
  struct Case {
    fs::path binary;
    std::string installed;
    std::string found;
  } cases[] = {
      {root / "usr" / "bin", installed, (root / "usr" / "share" / "app" / "assets").string()},
      {root / "usr" / "bin", "", (root / "usr" / "assets").string()},
      {root / "opt" / "bin", installed, (root / "opt" / "assets").string()},
      {root / "bare" / "bin", installed, "/source/assets"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(findResourcesFrom(c.binary.string(), "/source/assets", "catalogue.json", c.installed),
              c.found)
        << c.binary << " " << c.installed;
  fs::remove_all(root);
}

}  // namespace
}  // namespace kiln
