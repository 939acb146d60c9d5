#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "vexmap/command_line.h"

namespace vexmap {
namespace {

struct Outcome {
  int status;
  std::string out, err;
};

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Outcome runBinary(const std::string& args) {
  auto dir = std::filesystem::temp_directory_path() / ("vexmap-cli-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string out = (dir / "out").string(), err = (dir / "err").string();
  std::string cmd = std::string(VEXMAP_BINARY) + " " + args + " >" + out + " 2>" + err;
  int raw = std::system(cmd.c_str());
  Outcome o{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
  std::filesystem::remove_all(dir);
  return o;
}

TEST(CommandLine, HelpAndVersionGoToStandardOutput) {
  auto help = runBinary("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--headless"), std::string::npos);
  EXPECT_TRUE(help.err.empty());
  auto version = runBinary("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "vexmap 1.0\n");
}

TEST(CommandLine, AnUnknownOptionPrintsTheUsageToStandardErrorWithStatusTwo) {
  auto o = runBinary("--fly");
  EXPECT_EQ(o.status, 2);
  EXPECT_TRUE(o.out.empty());
  EXPECT_NE(o.err.find("unknown option: --fly"), std::string::npos);
  EXPECT_NE(o.err.find("usage: vexmap"), std::string::npos);
}

TEST(CommandLine, AScriptLineThatCannotBeReadEndsTheRunWithStatusTwo) {
  auto script = std::filesystem::temp_directory_path() / "vexmap-bad-script.txt";
  std::ofstream(script) << "wait 10\n# fine\nwiat 10\n";
  auto o = runBinary("--headless --script " + script.string());
  std::filesystem::remove(script);
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("line 3"), std::string::npos) << o.err;
}

TEST(CommandLine, OptionsAndTheirErrors) {
  auto ok = parseCommandLine({"--headless", "--size", "720x1280", "--set", "a=b=c", "--landscape",
                              "--trace", "t.jsonl", "--frames", "30"});
  ASSERT_TRUE(ok.error.empty()) << ok.error;
  EXPECT_EQ(ok.options.width, 720);
  EXPECT_EQ(ok.options.height, 1280);
  EXPECT_TRUE(ok.options.landscape);
  ASSERT_EQ(ok.options.settings.size(), 1u);
  EXPECT_EQ(ok.options.settings[0], std::make_pair(std::string("a"), std::string("b=c")));
  EXPECT_EQ(ok.options.frames, 30);
  for (auto bad : std::vector<std::vector<std::string>>{{"--size", "720"},
                                                        {"--size", "0x10"},
                                                        {"--set", "=x"},
                                                        {"--script"},
                                                        {"--frames", "-1"},
                                                        {"--renderer", "vulkan"},
                                                        {"--headless", "--offscreen"}}) {
    EXPECT_FALSE(parseCommandLine(bad).error.empty()) << bad[0];
  }
}

}  // namespace
}  // namespace vexmap
