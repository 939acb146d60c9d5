// The app as `make install` lays it out, staged under a DESTDIR of the test's own: what a
// desktop reads (menu entry, metainfo, icons, manual page) passes its checks, and the staged
// binary runs from there on the assets installed beside it.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "e2e/e2e_fixture.h"
#include "kiln/display/image_probe.h"

namespace {

using e2e::Outcome;
using e2e::shellQuoted;
namespace fs = std::filesystem;

constexpr const char* kPrefix = "/usr/local";
constexpr const char* kAppId = "org.vexmap.Vexmap";

class Installed : public e2e::EndToEnd {
 protected:
  void SetUp() override {
    EndToEnd::SetUp();
    stage = dir / "stage";
    Outcome r = run("DESTDIR=" + shellQuoted(stage.string()) + " " + shellQuoted(CMAKE_PROGRAM) +
                    " --install " + shellQuoted(VEXMAP_BUILD_DIR) + " --prefix " + kPrefix);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    root = stage / fs::path(kPrefix).relative_path();
  }
  // Fails the test, saying how to get it, when a program the check needs is missing.
  static bool have(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
  }

  fs::path stage, root;
};

TEST_F(Installed, MenuEntryAndMetainfoPassTheirValidators) {
  fs::path entry = root / "share/applications" / (std::string(kAppId) + ".desktop");
  fs::path metainfo = root / "share/metainfo" / (std::string(kAppId) + ".metainfo.xml");
  ASSERT_TRUE(fs::is_regular_file(entry)) << entry;
  ASSERT_TRUE(fs::is_regular_file(metainfo)) << metainfo;
  ASSERT_TRUE(have("desktop-file-validate"))
      << "desktop-file-validate is missing: scripts/setup installs it (desktop-file-utils)";
  ASSERT_TRUE(have("appstream-util"))
      << "appstream-util is missing: scripts/setup installs it (appstream-util)";
  Outcome desktop = run("desktop-file-validate " + shellQuoted(entry.string()));
  EXPECT_EQ(desktop.status, 0) << desktop.out << desktop.err;
  EXPECT_EQ(desktop.out + desktop.err, "");  // not even a hint
  Outcome appstream =
      run("appstream-util validate-relax --nonet " + shellQuoted(metainfo.string()));
  EXPECT_EQ(appstream.status, 0) << appstream.out << appstream.err;
  // The entry names the binary and icon that the install put in place.
  std::string text = e2e::readFile(entry);
  EXPECT_NE(text.find("\nExec=vexmap\n"), std::string::npos) << text;
  EXPECT_NE(text.find(std::string("\nIcon=") + kAppId + "\n"), std::string::npos) << text;
  EXPECT_TRUE(fs::is_regular_file(root / "bin/vexmap"));
}

TEST_F(Installed, IconsHaveTheirSizes) {
  fs::path icons = root / "share/icons/hicolor";
  for (int size : {48, 128, 256}) {
    std::string box = std::to_string(size) + "x" + std::to_string(size);
    fs::path png = icons / box / "apps" / (std::string(kAppId) + ".png");
    std::string error;
    auto found = kiln::probeImageSize(png.string(), &error);
    ASSERT_TRUE(found) << png << ": " << error;
    EXPECT_EQ(found->w, size) << png;
    EXPECT_EQ(found->h, size) << png;
  }
  // The scalable one stands alone: it draws nothing from other files.
  fs::path svg = icons / "scalable/apps" / (std::string(kAppId) + ".svg");
  std::string text = e2e::readFile(svg);
  EXPECT_NE(text.find("<svg"), std::string::npos) << svg;
  EXPECT_FALSE(std::regex_search(text, std::regex(R"(href="[^#])"))) << svg;
  // The icons are the desktop's: the app's own assets do not carry them again.
  EXPECT_FALSE(
      fs::exists(stage / fs::path(kPrefix).relative_path() / VEXMAP_INSTALL_ASSETS_DIR / "icons"));
}

TEST_F(Installed, ManualPageNamesEveryOptionOfTheHelp) {
  fs::path page = root / "share/man/man6/vexmap.6";
  ASSERT_TRUE(fs::is_regular_file(page))
      << page << " was not made: help2man is missing at build time (scripts/setup installs it)";
  // The page's dashes and fonts are roff's: \- and \fB...\fR.
  std::string man = std::regex_replace(e2e::readFile(page), std::regex(R"(\\f[BIRP])"), "");
  man = std::regex_replace(man, std::regex(R"(\\-)"), "-");
  Outcome help = run(shellQuoted(VEXMAP_BINARY) + " --help");
  ASSERT_EQ(help.status, 0) << help.err;
  std::set<std::string> options;
  std::regex option(R"((^|\s)(--?[a-z][a-z-]*))");
  for (std::sregex_iterator it(help.out.begin(), help.out.end(), option), end; it != end; ++it)
    options.insert((*it)[2]);
  EXPECT_GT(options.size(), 10u) << help.out;
  for (const auto& name : options)
    EXPECT_TRUE(std::regex_search(man, std::regex("(^|[^-a-z])" + name + "($|[^-a-z])")))
        << name << " is not in the manual page";
  for (const char* key : {"Escape", "F1", "Ctrl+Left", "Ctrl+Right", "arrow keys", "Ctrl+0"})
    EXPECT_NE(man.find(key), std::string::npos) << key << " is not in the manual page";
}

TEST_F(Installed, StagedBinaryRunsOnTheAssetsInstalledBesideIt) {
  fs::path binary = root / "bin/vexmap";
  fs::path assets = root / VEXMAP_INSTALL_ASSETS_DIR;
  auto script = write("main.txt", "wait 8000\nexpect-scene main\n");
  std::string command = shellQuoted(binary.string()) + " --headless --documents " +
                        shellQuoted((dir / "documents").string()) + " --state " +
                        shellQuoted((dir / "state").string()) + " --script " + shellQuoted(script);
  Outcome r = run(command);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // It reads the staged catalogue, not the source tree's: one it cannot use stops its start.
  std::ofstream(assets / "nags.json") << "{}";
  Outcome broken = run(command);
  EXPECT_NE(broken.status, 0);
  EXPECT_NE(broken.err.find("catalogue"), std::string::npos) << broken.err;
}

}  // namespace
