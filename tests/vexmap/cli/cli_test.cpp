/*
 * Tests the command line at two levels. runBinary starts the built program through a shell and
 * hands back its exit status and both output streams; the other tests call parseCommandLine in
 * this process and look at the options and error it returns. The process tests hold what a caller
 * of the program sees: status 0 for help and version, 2 with a message on standard error for
 * arguments or a script it cannot use.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>

#include "../../support/files.h"
#include "vexmap/command_line.h"

namespace vexmap {
namespace {

struct Outcome {
  int status;
  std::string out, err;
};

using kiln::testing::readFile;
using kiln::testing::ScratchFolder;

// The arguments reach the shell as one string, so it splits them at spaces and any quoting is the
// caller's to add. Each stream gets its own file, which lets a test tell where a message went.
// Both files are read while the return value is built, before `dir` goes out of scope.
Outcome runBinary(const std::string& args) {
  ScratchFolder dir("vexmap-cli");
  std::string out = (dir / "out").string(), err = (dir / "err").string();
  std::string cmd = std::string(VEXMAP_BINARY) + " " + args + " >" + out + " 2>" + err;
  int raw = std::system(cmd.c_str());
  // -1 equals no status a test expects, so a run that did not exit normally cannot pass for one
  // that did.
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(out), readFile(err)};
}

TEST(CommandLine, HelpAndVersionGoToStandardOutput) {
  auto help = runBinary("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--headless"), std::string::npos);
  EXPECT_TRUE(help.err.empty());
  auto version = runBinary("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "vexmap " VEXMAP_VERSION "\n");
}

TEST(CommandLine, AnUnknownOptionPrintsTheUsageToStandardErrorWithStatusTwo) {
  auto o = runBinary("--fly");
  EXPECT_EQ(o.status, 2);
  EXPECT_TRUE(o.out.empty());
  EXPECT_NE(o.err.find("unknown option: --fly"), std::string::npos);
  EXPECT_NE(o.err.find("usage: vexmap"), std::string::npos);
}

TEST(CommandLine, AnUnknownStartScreenPrintsTheUsageWithStatusTwo) {
  auto o = runBinary("--headless --start input");
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("--start takes main, soundboard, social or about: input"), std::string::npos)
      << o.err;
  EXPECT_NE(o.err.find("usage: vexmap"), std::string::npos);
}

TEST(CommandLine, AScriptLineThatCannotBeReadEndsTheRunWithStatusTwo) {
  ScratchFolder dir("vexmap-cli-script");
  // The misspelt `wiat` stands on the third line, after a comment: the reported number has to
  // count comment lines too, or it would be 2.
  kiln::testing::writeFile(dir / "bad.txt", "wait 10\n# fine\nwiat 10\n");
  auto o = runBinary("--headless --script " + (dir / "bad.txt").string());
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("line 3"), std::string::npos) << o.err;
}

TEST(CommandLine, OptionsAndTheirErrors) {
  // `a=b=c` splits at the first equals sign only, into key `a` and value `b=c`, so a value may
  // hold equals signs itself.
  auto ok = parseCommandLine({"--headless", "--size", "720x1280", "--set", "a=b=c", "--landscape",
                              "--trace", "t.jsonl", "--frames", "30"});
  ASSERT_TRUE(ok.error.empty()) << ok.error;
  EXPECT_EQ(ok.options.width, 720);
  EXPECT_EQ(ok.options.height, 1280);
  EXPECT_TRUE(ok.options.landscape);
  ASSERT_EQ(ok.options.settings.size(), 1u);
  EXPECT_EQ(ok.options.settings[0], std::make_pair(std::string("a"), std::string("b=c")));
  EXPECT_EQ(ok.options.frames, 30);
  EXPECT_FALSE(ok.options.seed) << "no seed unless asked for";
  // Zero is a seed like any other, distinct from no seed at all; 4294967295 is the largest 32-bit
  // unsigned value, and one more is refused below.
  EXPECT_EQ(parseCommandLine({"--seed", "0"}).options.seed, 0u);
  EXPECT_EQ(parseCommandLine({"--seed", "4294967295"}).options.seed, 4294967295u);
  EXPECT_TRUE(ok.options.start.empty()) << "each path's own first screen unless asked for";
  for (const char* name : {"main", "soundboard", "social", "about"})
    EXPECT_EQ(parseCommandLine({"--start", name}).options.start, name);
  // Near misses of valid input, such as a size without a height or with a width of zero, an empty
  // key, and a screen name in the wrong case. Only the presence of an error is checked, not its
  // wording.
  for (auto bad : std::vector<std::vector<std::string>>{{"--seed", "4294967296"},
                                                        {"--seed", "-1"},
                                                        {"--seed", "7x"},
                                                        {"--size", "720"},
                                                        {"--size", "0x10"},
                                                        {"--set", "=x"},
                                                        {"--script"},
                                                        {"--frames", "-1"},
                                                        {"--renderer", "vulkan"},
                                                        {"--start", "splash"},
                                                        {"--start", "ad"},
                                                        {"--start", "Main"},
                                                        {"--headless", "--offscreen"}}) {
    EXPECT_FALSE(parseCommandLine(bad).error.empty()) << bad[0];
  }
}

// Every option the usage shows is one the parser takes, with a value where the usage shows one.
TEST(CommandLine, TheUsageShowsExactlyWhatTheParserTakes) {
  std::istringstream lines(usage());
  std::string line;
  int shown = 0;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string name, value;
    if (!(words >> name) || name.rfind("--", 0) != 0) continue;
    ++shown;
    words >> value;
    std::vector<std::string> args{name};
    // A value is written in capitals or as choices (a|b); the help text follows in lower case.
    bool takesValue = !value.empty() && (std::isupper(static_cast<unsigned char>(value[0])) ||
                                         value.find('|') != std::string::npos);
    if (takesValue) {
      // Each option is parsed alone, so its sample must be valid without the others; for choices,
      // the first one shown is taken (`a|b` gives `a`).
      std::string sample = value.find('|') != std::string::npos ? value.substr(0, value.find('|'))
                           : value == "WxH"                     ? "320x480"
                           : value == "N"                       ? "3"
                           : value == "KEY=VALUE"               ? "k=v"
                           : value == "NAME"                    ? "about"
                                                                : "x";
      args.push_back(sample);
    }
    auto parsed = parseCommandLine(args);
    EXPECT_TRUE(parsed.error.empty()) << line << ": " << parsed.error;
    if (takesValue) {
      // With the sample taken off again the option must be refused by name, which shows that its
      // value is required.
      args.pop_back();
      EXPECT_EQ(parseCommandLine(args).error, name + " needs a value") << line;
    }
  }
  // A floor on the count keeps the test from passing emptily if the loop stops recognising option
  // lines.
  EXPECT_GE(shown, 17);
}

// The clock: virtual on the headless backend, real in a window, either offscreen.
TEST(CommandLine, TheClockFollowsTheBackendAndRefusesWhatItCannotRunOn) {
  struct Case {
    std::vector<std::string> args;
    const char* clock;  // nullptr: refused
    const char* error;
  };
  // `--offscreen` and `--clock virtual` appear in both orders: the pair can be judged only once
  // all arguments are read, since `--clock virtual` on its own is refused.
  const Case cases[] = {
      {{}, "real", ""},
      {{"--headless"}, "virtual", ""},
      {{"--offscreen"}, "real", ""},
      {{"--offscreen", "--clock", "virtual"}, "virtual", ""},
      {{"--clock", "virtual", "--offscreen"}, "virtual", ""},
      {{"--offscreen", "--clock", "real"}, "real", ""},
      {{"--headless", "--clock", "virtual"}, "virtual", ""},
      {{"--clock", "real"}, "real", ""},
      {{"--clock", "virtual"}, nullptr, "--clock virtual needs --offscreen"},
      {{"--headless", "--clock", "real"}, nullptr, "--clock real needs --offscreen"},
      {{"--offscreen", "--clock", "fast"}, nullptr, "--clock takes real or virtual: fast"},
  };
  for (const auto& c : cases) {
    auto parsed = parseCommandLine(c.args);
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    if (c.clock) {
      EXPECT_EQ(parsed.error, "") << line;
      EXPECT_EQ(parsed.options.clock, c.clock) << line;
    } else {
      EXPECT_NE(parsed.error.find(c.error), std::string::npos) << line << ": " << parsed.error;
    }
  }
}

// The table above covers the parser's refusal; here the program has to turn it into status 2 and
// the usage text.
TEST(CommandLine, AClockInAWindowIsAUsageErrorOfTheBinary) {
  auto o = runBinary("--clock virtual");
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("a window runs on the real clock"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("usage: vexmap"), std::string::npos);
}

}  // namespace
}  // namespace vexmap
