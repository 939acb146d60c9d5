// Opening addresses: only http and https, and never through a shell.
#include "kiln/backend/sdl/launcher.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kiln/core/clock.h"
#include "kiln/core/trace.h"
#include "kiln/device/device.h"

namespace kiln {
namespace {

namespace fs = std::filesystem;

TEST(SdlLauncher, ArgumentsReachTheProgramAsGivenWithoutAShell) {
  fs::path dir = fs::temp_directory_path() / ("kiln-launch-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path out = dir / "args";
  // This file appears only if some shell runs the $(touch ...) part of the address instead of
  // passing it on as text.
  fs::path marker = dir / "pwned";
  // The program writes each argument on its own line.
  std::string url = "https://example.org/a?b=1&c=$(touch " + marker.string() + ");`id`";
  std::string error;
  // After -c and its script, sh takes the next argument as $0, here the output file, and the rest
  // as "$@". printf repeats its format for each argument, so an address split in two would give
  // two lines. The file is read straight afterwards, so the program must have finished when the
  // call returns.
  ASSERT_TRUE(
      spawnProgram({"sh", "-c", "printf '%s\\n' \"$@\" > \"$0\"", out.string(), url}, true, &error))
      << error;
  std::ifstream in(out);
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(in, line)) lines.push_back(line);
  EXPECT_EQ(lines, std::vector<std::string>{url});
  EXPECT_FALSE(fs::exists(marker));
  fs::remove_all(dir);
}

TEST(SdlLauncher, OutputIsCollectedAndAProgramThatHangsOrFailsIsReported) {
  struct Case {
    const char* what;
    std::vector<std::string> argv;
    bool ok;
    const char* output;  // what is collected
    const char* error;   // in the error, when not ok
  };
  // Output gathered before a failure is kept, as "half" is with exit status 3. In the hanging
  // case, exec turns the shell itself into sleep, so killing the started process leaves no child
  // behind that holds the output open.
  const Case cases[] = {
      {"answers", {"/bin/sh", "-c", "printf \"$KILN_T\""}, true, "seen", ""},
      {"fails", {"/bin/sh", "-c", "echo half; exit 3"}, false, "half\n", "status 3"},
      {"hangs", {"/bin/sh", "-c", "exec sleep 30"}, false, "", "no answer within 200 ms"},
      {"missing", {"/kiln/no/such/program"}, false, "", "cannot start"},
  };
  for (const Case& k : cases) {
    // The old text must be replaced in every case, even when the program cannot start and the
    // output is empty.
    std::string output = "stale", error;
    RealClock clock;
    bool ok = runForOutput(k.argv, {"KILN_T=seen"}, 200, &output, &error);
    EXPECT_EQ(ok, k.ok) << k.what << ": " << error;
    EXPECT_EQ(output, k.output) << k.what;
    if (!k.ok) {
      EXPECT_NE(error.find(k.error), std::string::npos) << k.what << ": " << error;
    }
    // The bound lies well above the 200 ms limit, to allow for a slow machine, and well below the
    // 30 seconds that sleep would take.
    EXPECT_LT(clock.nowMs(), 5000) << k.what << ": a hung program is killed, not waited for";
  }
}

TEST(SdlLauncher, MissingProgramIsAPlainError) {
  std::string error;
  // A failed start has to come back to the caller as false, with the program's name in the error.
  EXPECT_FALSE(spawnProgram({"kiln-no-such-program"}, true, &error));
  EXPECT_NE(error.find("kiln-no-such-program"), std::string::npos) << error;
}

TEST(SdlLauncher, OnlyWebAddressesAreOpened) {
  // Besides other schemes, the list has an address that would read as an option, one without a
  // host, one with a space, and one where https is not at the start.
  const char* refused[] = {"ftp://example.org/",
                           "file:///etc/passwd",
                           "javascript:alert(1)",
                           "mailto:someone@example.org",
                           "-h",
                           "http://",
                           "https:// example.org",
                           "xdg-open https://example.org"};
  VirtualClock clock;
  Trace trace(clock);
  TraceRecorder lines;
  lines.attach(trace);
  int launched = 0;
  DeviceConfig config;
  // The comma expression counts the call and then reports success, so the device opens nothing
  // real. openInBrowser() takes no launcher, so it is given only addresses it must refuse.
  config.launcher = [&](const std::string&, std::string*) { return ++launched, true; };
  Device device(config, trace);
  for (const char* url : refused) {
    std::string error;
    EXPECT_FALSE(openInBrowser(url, &error)) << url;
    EXPECT_FALSE(device.openUrl(url)) << url;
  }
  EXPECT_EQ(launched, 0);
  auto browser = lines.of("browser");
  // Each refusal by the device leaves one "browser" line in the trace, eight in all; the direct
  // openInBrowser() calls add none.
  ASSERT_EQ(browser.size(), std::size(refused));
  EXPECT_TRUE(browser[0].get("refused").asBool());
  EXPECT_TRUE(device.openUrl("https://example.org/page?x=1"));
  // The scheme is matched without regard to case.
  EXPECT_TRUE(device.openUrl("HTTP://example.org"));
  EXPECT_EQ(launched, 2);
}

}  // namespace
}  // namespace kiln
