/*
 * Checks a logger: which messages pass its threshold, how their text is built, where they go, and
 * what the stack traces that follow errors contain. Output is caught in three places: the trace,
 * the console and, for failures of the log file itself, `errors`. The helpers at the top make
 * traces from functions whose names and definition lines are known, and framesOf() strips the
 * markers from a trace for comparison. Some tests call resetModules() to drop the state in memory,
 * as a new process would, so what is found afterwards comes from disk.
 */
#include "vexmap/lib/cDebug.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>

#include "app_fixture.h"
#include "vexmap/lib/cLibEvents.h"
#include "vexmap/lib/cSettings.h"

namespace vexmap {

// A caller with a name in the dynamic symbol table, for the stack trace to show even where
// the debug information is stripped.
constexpr int kCallerLine = __LINE__ + 1;
// The constant counts from its own line, so nothing may come between it and this definition.
// Inlined into the test, the function would have no symbol of its own to name in the stripped
// copies.
[[gnu::noinline]] std::string traceFromTheCaller() {
  return cDebug::getTraceBack();
}

namespace {

namespace fs = std::filesystem;
using testing::AppTest;
using testing::readFile;
using testing::writeFile;

const char* const kThisFile = "tests/vexmap/lib/cDebug_test.cpp";

// A call that the compiler always inlines, at every optimisation level, into a caller that
// it never inlines; neither has a linkage name (internal linkage).
constexpr int kInlinedLine = __LINE__ + 1;
[[gnu::always_inline]] inline std::string inlinedTrace() {
  return cDebug::getTraceBack();
}
constexpr int kOuterLine = __LINE__ + 1;
[[gnu::noinline]] std::string callsInlinedTrace() {
  return inlinedTrace();
}

// A function template: its name shows with its arguments and without its return type.
constexpr int kTemplateLine = __LINE__ + 2;
// The constant adds 2 to step over the `template` line to the one with the function's name.
template <class T>
[[gnu::noinline]] std::string templatedTrace() {
  return cDebug::getTraceBack();
}

// The frames of a traceback, without its framing lines (which must be there).
std::vector<std::string> framesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  EXPECT_GE(lines.size(), 2u) << text;
  // EXPECT_GE does not stop the function, and with fewer than two lines the range below would run
  // past its ends.
  if (lines.size() < 2) return {};
  EXPECT_EQ(lines.front(), "***** start TRACEBACK *****");
  EXPECT_EQ(lines.back(), "***** end TRACEBACK *****");
  return {lines.begin() + 1, lines.end() - 1};
}

std::string at(const std::string& function, int line, const std::string& file) {
  return function + " at line " + std::to_string(line) + " in " + file;
}

class DebugTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    startLog(DEBUG__INFO);
    cDebug::setErrorOutput([this](const std::string& line) { errors.push_back(line); });
  }

  std::vector<std::string> errors;  // what went to standard error
};

TEST_F(DebugTest, WritesTheLineWithTheDateOfTheClock) {
  clock->setEpoch(1741064767);  // 04/03/2025 05:06:07 UTC
  cDebug::print(DEBUG__WARN, "tank at ", 3, "%");
  cDebug::print(DEBUG__INFO);
  ASSERT_EQ(trace.of("log").size(), 2u);
  // Day before month: this is 4 March. The parts are joined without spaces, and the console line
  // has a LOG: prefix that this text lacks.
  EXPECT_EQ(trace.of("log")[0].get("text").asText(), "WARN: 04/03/2025 05:06:07: tank at 3%");
  EXPECT_EQ(trace.of("log")[0].get("level").asText(), "WARN");
  EXPECT_EQ(console.back(), "LOG:\tINFO: 04/03/2025 05:06:07: No message to display");
}

TEST_F(DebugTest, ThresholdDecidesWhatIsWrittenAndErrorsCarryATrace) {
  struct Case {
    int threshold, level;
    bool written;
  } cases[] = {
      {DEBUG__INFO, DEBUG__EXTRA_DEBUG, false},
      {DEBUG__INFO, DEBUG__DEBUG, false},
      {DEBUG__INFO, DEBUG__INFO, true},
      {DEBUG__INFO, DEBUG__WARN, true},
      {DEBUG__INFO, DEBUG__ERROR, true},
      {DEBUG__NONE, DEBUG__ERROR, false},
      {DEBUG__EXTRA_DEBUG, DEBUG__EXTRA_DEBUG, true},
  };
  for (const auto& c : cases) {
    trace.lines.clear();
    cDebug::setLevel(c.threshold);
    cDebug::print(c.level, "m");
    // A written error makes two entries, the message and its traceback; other written levels make
    // one.
    std::size_t expected = c.written ? (c.level == DEBUG__ERROR ? 2 : 1) : 0;
    EXPECT_EQ(trace.of("log").size(), expected) << c.threshold << " " << c.level;
    if (c.level == DEBUG__ERROR && c.written) {
      EXPECT_EQ(tracebacks(), 1u);
    }
  }
}

TEST_F(DebugTest, ALevelThatIsNoneOfTheSixIsRefused) {
  for (int level : {0, 7}) {
    try {
      cDebug::print(level, "x");
      FAIL() << level;
    } catch (const cError& e) {
      EXPECT_STREQ(e.what(), "cDebug: piLevel is nil - check for typos");
    }
  }
  EXPECT_TRUE(trace.of("log").empty());
}

TEST_F(DebugTest, ValueDump) {
  // Not empty, yet shown as table[] inside another table: the dump goes down one level. Numbers
  // keep 14 significant digits, so 1.0 / 3 ends after 14 threes.
  kiln::Table inner{{"c", 2}};
  struct Case {
    kiln::Value value;
    std::string shown;
  } cases[] = {
      {kiln::Value(), "nil"},
      {kiln::Value("text"), "text"},
      {kiln::Value(3), "3"},
      {kiln::Value(0.5), "0.5"},
      {kiln::Value(1.0 / 3), "0.33333333333333"},
      {kiln::Value(1e15), "1e+15"},
      {kiln::Value(-2.25), "-2.25"},
      {kiln::Value(true), "{boolean}true"},
      {kiln::Value(false), "{boolean}false"},
      {kiln::Value(kiln::Table{{"a", 1}, {"b", inner}}), "table[{a:1}{b:table[]}]"},
      {kiln::Value(kiln::List{"x", 2}), "table[{1:x}{2:2}]"},
      {kiln::Value(std::make_shared<cFunction>(cMethod())), "<function>"},
  };
  for (const auto& c : cases) EXPECT_EQ(cDebug::dump(c.value), c.shown);
  EXPECT_EQ(cDebug::toString("no Listener for event:", "onPress"), "no Listener for event:onPress");
}

TEST_F(DebugTest, PrintOnceRemembersTextsEvenBelowTheThreshold) {
  // The two calls differ in their parts but join to the same text, and that text is what is
  // remembered.
  cDebug::printOnce(DEBUG__WARN, "missing time ", 1);
  cDebug::printOnce(DEBUG__WARN, "missing time 1");
  EXPECT_EQ(messages("WARN"), std::vector<std::string>{"missing time 1"});

  // Held back by the INFO threshold but remembered all the same, so raising the level does not
  // bring it out at the second call.
  cDebug::printOnce(DEBUG__DEBUG, "quiet");
  cDebug::setLevel(DEBUG__EXTRA_DEBUG);
  cDebug::printOnce(DEBUG__DEBUG, "quiet");
  EXPECT_TRUE(messages("DEBUG").empty());
}

TEST_F(DebugTest, ThrowLogsThePartsSideBySideAndRaisesThemSpaced) {
  try {
    // The first part ends in a space, so the exception, which puts another between parts, has two
    // after Scene, while the log joins them as they are.
    cDebug::throw_("Scene ", "main", "doesnt define createView");
    FAIL();
  } catch (const cError& e) {
    EXPECT_STREQ(e.what(), "Scene  main doesnt define createView");
  }
  EXPECT_EQ(messages("ERROR"), std::vector<std::string>{"Scene maindoesnt define createView"});
  EXPECT_EQ(tracebacks(), 1u);
}

TEST_F(DebugTest, TraceBackNamesEachFunctionWithTheFileAndLineOfItsDefinition) {
  // The macro writes TestBody where TEST_F stands, one line above.
  const int testLine = __LINE__ - 1;
  std::vector<std::string> frames = framesOf(traceFromTheCaller());
  ASSERT_GE(frames.size(), 3u);
  EXPECT_EQ(frames[0], at("vexmap::traceFromTheCaller", kCallerLine, kThisFile));
  EXPECT_EQ(frames[1], at("vexmap::(anonymous namespace)::DebugTest_"
                          "TraceBackNamesEachFunctionWithTheFileAndLineOfItsDefinition_Test::"
                          "TestBody",
                          testLine, kThisFile));
  EXPECT_EQ(frames.back().rfind("main at line ", 0), 0u) << frames.back();
  // Frames may come from libraries without debug information, so unknown is allowed for a line.
  std::regex frame("^.+ at line ([0-9]+|unknown) in .+$");
  for (const auto& line : frames) {
    EXPECT_TRUE(std::regex_match(line, frame)) << line;
    EXPECT_EQ(line.find("cDebug::"), std::string::npos) << line;
  }
}

TEST_F(DebugTest, TraceBackNamesInlinedCallsAndTemplatesAsWritten) {
  struct Case {
    std::string (*trace)();
    std::vector<std::string> innermost;
  } cases[] = {
      // An inlined call is a frame of its own, before the function it was inlined into.
      {callsInlinedTrace,
       {at("vexmap::(anonymous namespace)::inlinedTrace", kInlinedLine, kThisFile),
        at("vexmap::(anonymous namespace)::callsInlinedTrace", kOuterLine, kThisFile)}},
      {templatedTrace<int>,
       {at("vexmap::(anonymous namespace)::templatedTrace<int>", kTemplateLine, kThisFile)}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> frames = framesOf(c.trace());
    ASSERT_GE(frames.size(), c.innermost.size());
    EXPECT_EQ(std::vector<std::string>(frames.begin(), frames.begin() + c.innermost.size()),
              c.innermost);
  }
}

TEST_F(DebugTest, TraceBackOfATimerLeavesOutTheRunLoopAndTheScheduler) {
  std::string text;
  const int timerLine = __LINE__ + 1;
  // The lambda captures the locals by reference, which holds because runFor(10) below fires it
  // before the test returns.
  engine->timers().after(5, [&] {
    cDebug::print(DEBUG__ERROR, "in a timer");
    // The traceback is logged after the message, so the last entry is the one with the frames.
    text = trace.of("log").back().get("text").asText();
  });
  engine->loop().runFor(10);
  std::vector<std::string> frames = framesOf(text);
  ASSERT_FALSE(frames.empty());
  // The timer's own function (a lambda, placed where it is written) comes first, then the
  // test that ran the loop.
  EXPECT_NE(frames[0].find("TestBody"), std::string::npos) << text;
  EXPECT_NE(frames[0].find("lambda"), std::string::npos) << text;
  const std::string place = " at line " + std::to_string(timerLine) + " in " + kThisFile;
  // Compares the tail of the frame. The min() keeps the subtraction from wrapping round when the
  // frame is shorter than the expected place.
  EXPECT_EQ(frames[0].substr(frames[0].size() - std::min(frames[0].size(), place.size())), place)
      << text;
  for (const auto& line : frames) {
    for (const char* hidden : {"kiln::RunLoop::", "kiln::Scheduler::", "std::", "vexmap::cDebug"})
      EXPECT_NE(line.rfind(hidden, 0), 0u) << line;
  }
  ASSERT_GE(frames.size(), 2u);
  EXPECT_EQ(frames[1].rfind("vexmap::(anonymous namespace)::DebugTest_TraceBackOfATimer", 0), 0u)
      << text;
}

// Where the debug information is stripped, the frames still name the functions that the
// symbol tables hold. The test runs a stripped copy of its own binary, which prints the
// traceback that this test's first lines make.
TEST_F(DebugTest, TraceBackWithoutDebugInformationNamesTheFunctions) {
  // Marks the child process: it prints its trace and returns, since going on would make it strip
  // and start yet another copy.
  if (std::getenv("VEXMAP_PRINT_TRACEBACK")) {
    std::printf("%s\n", traceFromTheCaller().c_str());
    return;
  }
  const fs::path self = fs::read_symlink("/proc/self/exe");
  // The first option leaves the ordinary symbol table in place, the second takes that as well and
  // leaves the dynamic one, in which traceFromTheCaller has to be found.
  for (const char* strip : {"--strip-debug", "--strip-all"}) {
    const fs::path copy = root / (std::string("stripped") + strip);
    fs::copy_file(self, copy);
    std::string command = "objcopy " + std::string(strip) + " '" + copy.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    command = "VEXMAP_PRINT_TRACEBACK=1 '" + copy.string() +
              "' --gtest_filter=DebugTest.TraceBackWithoutDebugInformationNamesTheFunctions";
    std::FILE* child = popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    std::string output;
    char buffer[4096];
    // Reads until the child closes its end; pclose() then waits for it and gives its exit status,
    // which is 0 if its run passed.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, child)) > 0;)
      output.append(buffer, n);
    EXPECT_EQ(pclose(child), 0) << output;
    auto begin = output.find("***** start TRACEBACK *****");
    auto end = output.find("***** end TRACEBACK *****");
    ASSERT_TRUE(begin != std::string::npos && end != std::string::npos) << strip << output;
    // The child also prints what the test framework says, so the part from the first marker
    // through the last is cut out; framesOf() expects the markers at both ends.
    std::vector<std::string> frames =
        framesOf(output.substr(begin, end + std::strlen("***** end TRACEBACK *****") - begin));
    ASSERT_FALSE(frames.empty()) << strip;
    // Without debug information the frame gives the name of the binary in place of a source path.
    EXPECT_EQ(frames[0],
              "vexmap::traceFromTheCaller at line unknown in " + copy.filename().string())
        << strip;
    EXPECT_EQ(frames.back().rfind("main at line unknown in ", 0), 0u) << strip << output;
  }
}

struct LogFileCase {
  bool simulator;
  const char* base;  // the folder that holds "tovtmp"
};

class DebugFileTest : public AppTest, public ::testing::WithParamInterface<LogFileCase> {};

TEST_P(DebugFileTest, FirstLineMakesTheFolderAndLaterRunsAppend) {
  makeEngine(GetParam().simulator);
  // The parameter picks the platform and with it the folder: documents for the simulator, state
  // otherwise.
  auto file = root / GetParam().base / "tovtmp" / "debug.txt";
  cDebug::load();
  cDebug::setLevel(DEBUG__INFO);
  cDebug::setWriteToFile(true);
  cDebug::print(DEBUG__INFO, "first run");
  // In the file as soon as it is said: the line before a crash is the one that matters.
  ASSERT_NE(readFile(file).find("first run\n"), std::string::npos);

  resetModules();  // as a new process: the file is opened again
  cDebug::setConsole([this](const std::string& line) { console.push_back(line); });
  cDebug::setLevel(DEBUG__INFO);
  cDebug::setWriteToFile(true);
  cDebug::print(DEBUG__INFO, "second run");
  std::string text = readFile(file);
  EXPECT_NE(text.find("INFO: 01/01/2026 00:00:00: first run\n"), std::string::npos) << text;
  EXPECT_NE(text.find("INFO: 01/01/2026 00:00:00: second run\n"), std::string::npos) << text;
  EXPECT_LT(text.find("first run"), text.find("second run"));
}

INSTANTIATE_TEST_SUITE_P(BothPlatforms, DebugFileTest,
                         ::testing::Values(LogFileCase{true, "documents"},
                                           LogFileCase{false, "state"}));

TEST_F(DebugTest, ALogFileThatCannotBeOpenedCostsOnlyTheFileAndIsSaidOnceOnStandardError) {
  // A plain file under the folder's name makes creating or opening anything below it fail.
  writeFile(stateFolder() / "tovtmp", "a file where the folder should be");
  cDebug::setWriteToFile(true);
  cDebug::print(DEBUG__INFO, "one");
  cDebug::print(DEBUG__INFO, "two");
  ASSERT_EQ(errors.size(), 1u);
  const std::string path = (stateFolder() / "tovtmp" / "debug.txt").string();
  EXPECT_EQ(errors[0].rfind("Error opening file:\t" + path + "\t", 0), 0u) << errors[0];
  // Longer than the fixed text and the path together, so a reason follows the last tab.
  EXPECT_GT(errors[0].size(), std::string("Error opening file:\t\t").size() + path.size());
  for (const auto& line : console) EXPECT_EQ(line.find("Error opening file"), std::string::npos);
  EXPECT_EQ(messages("INFO"), (std::vector<std::string>{"one", "two"}));

  // With the obstacle gone the next print opens the file, so an earlier failure does not end the
  // attempts.
  fs::remove(stateFolder() / "tovtmp");
  cDebug::print(DEBUG__INFO, "three");
  EXPECT_NE(readFile(stateFolder() / "tovtmp" / "debug.txt").find("three"), std::string::npos);
}

TEST_F(DebugTest, ALogFolderThatCannotBeMadeIsNamedInTheOneLineSaid) {
  // Here the parent is blocked, so the message names the state folder and not tovtmp as what could
  // not be made.
  fs::remove_all(stateFolder());
  writeFile(stateFolder(), "a file where the state folder should be");
  cDebug::setWriteToFile(true);
  cDebug::print(DEBUG__INFO, "one");
  ASSERT_EQ(errors.size(), 1u);
  const std::string path = (stateFolder() / "tovtmp" / "debug.txt").string();
  EXPECT_EQ(errors[0], "Error opening file:\t" + path +
                           "\tno folder for the log file: cannot make " + stateFolder().string());
}

TEST_F(DebugTest, StateIsSavedInTheSettingsAndRestored) {
  cDebug::setLevel(DEBUG__DEBUG);
  cDebug::setWriteToFile(true);
  cDebug::saveState();
  EXPECT_EQ(cSettings::changed(), 0);

  // Drops the level and the flag from memory, so what load() brings back comes from the settings.
  resetModules();
  cDebug::load();
  EXPECT_EQ(cDebug::level(), DEBUG__DEBUG);
  EXPECT_TRUE(cDebug::writeToFile());
}

TEST_F(DebugTest, SavedStateOfTheWrongKindGivesTheDefaults) {
  // 9 is not one of the levels and the flag is a string, not a boolean; each falls back to its
  // default, none and false.
  writeFile(documents() / "kiln_settings.json", R"({"duckl": 9, "duckwife": "yes"})");
  resetModules();
  cDebug::load();
  EXPECT_EQ(cDebug::level(), DEBUG__NONE);
  EXPECT_FALSE(cDebug::writeToFile());
  EXPECT_EQ(console.back(),
            "##cDebug needs android permission android.permission.WRITE_EXTERNAL_STORAGE");
}

}  // namespace
}  // namespace vexmap
