#include "vexmap/lib/cDebug.h"

#include <gtest/gtest.h>

#include <regex>

#include "app_fixture.h"

namespace vexmap {

// A caller with a name in the dynamic symbol table, for the stack trace to show.
[[gnu::noinline]] std::string traceFromTheCaller() {
  return cDebug::getTraceBack();
}

namespace {

namespace fs = std::filesystem;
using testing::AppTest;
using testing::readFile;
using testing::writeFile;

class DebugTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    startLog(DEBUG__INFO);
  }
};

TEST_F(DebugTest, WritesTheLineWithTheDateOfTheClock) {
  clock->setEpoch(1741064767);  // 04/03/2025 05:06:07 UTC
  cDebug::print(DEBUG__WARN, "tank at ", 3, "%");
  cDebug::print(DEBUG__INFO);
  ASSERT_EQ(trace.of("log").size(), 2u);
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
  cDebug::printOnce(DEBUG__WARN, "missing time ", 1);
  cDebug::printOnce(DEBUG__WARN, "missing time 1");
  EXPECT_EQ(messages("WARN"), std::vector<std::string>{"missing time 1"});

  cDebug::printOnce(DEBUG__DEBUG, "quiet");
  cDebug::setLevel(DEBUG__EXTRA_DEBUG);
  cDebug::printOnce(DEBUG__DEBUG, "quiet");
  EXPECT_TRUE(messages("DEBUG").empty());
}

TEST_F(DebugTest, ThrowLogsThePartsSideBySideAndRaisesThemSpaced) {
  try {
    cDebug::throw_("Scene ", "main", "doesnt define createView");
    FAIL();
  } catch (const cError& e) {
    EXPECT_STREQ(e.what(), "Scene  main doesnt define createView");
  }
  EXPECT_EQ(messages("ERROR"), std::vector<std::string>{"Scene maindoesnt define createView"});
  EXPECT_EQ(tracebacks(), 1u);
}

TEST_F(DebugTest, TraceBackNamesTheCallersAndLeavesOutTheLog) {
  std::string text = traceFromTheCaller();
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.front(), "***** start TRACEBACK *****");
  EXPECT_EQ(lines.back(), "***** end TRACEBACK *****");
  std::regex frame("^.+ at line .+ in .+$");
  bool sawTest = false;
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    EXPECT_TRUE(std::regex_match(lines[i], frame)) << lines[i];
    EXPECT_EQ(lines[i].find("cDebug"), std::string::npos) << lines[i];
    if (lines[i].rfind("vexmap::traceFromTheCaller at line unknown in ", 0) == 0) sawTest = true;
  }
  EXPECT_TRUE(sawTest) << text;
}

struct LogFileCase {
  bool simulator;
  const char* base;  // the folder that holds "tovtmp"
};

class DebugFileTest : public AppTest, public ::testing::WithParamInterface<LogFileCase> {};

TEST_P(DebugFileTest, FirstLineMakesTheFolderAndLaterRunsAppend) {
  makeEngine(GetParam().simulator);
  auto file = root / GetParam().base / "tovtmp" / "debug.txt";
  cDebug::load();
  cDebug::setLevel(DEBUG__INFO);
  cDebug::setWriteToFile(true);
  cDebug::print(DEBUG__INFO, "first run");
  ASSERT_TRUE(fs::exists(file));

  cDebug::reset();  // as a new process: the file is opened again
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

TEST_F(DebugTest, ALogFileThatCannotBeOpenedCostsOnlyTheFile) {
  writeFile(stateFolder() / "tovtmp", "a file where the folder should be");
  cDebug::setWriteToFile(true);
  cDebug::print(DEBUG__INFO, "one");
  cDebug::print(DEBUG__INFO, "two");
  std::size_t errors = 0;
  for (const auto& line : console)
    if (line.rfind("Error opening file:\t", 0) == 0) ++errors;
  EXPECT_EQ(errors, 2u);  // each line tries again
  EXPECT_EQ(messages("INFO"), (std::vector<std::string>{"one", "two"}));

  fs::remove(stateFolder() / "tovtmp");
  cDebug::print(DEBUG__INFO, "three");
  EXPECT_NE(readFile(stateFolder() / "tovtmp" / "debug.txt").find("three"), std::string::npos);
}

TEST_F(DebugTest, StateIsSavedInTheSettingsAndRestored) {
  cDebug::setLevel(DEBUG__DEBUG);
  cDebug::setWriteToFile(true);
  cDebug::saveState();
  EXPECT_EQ(cSettings::changed(), 0);

  cDebug::reset();
  cSettings::reset();
  cDebug::load();
  EXPECT_EQ(cDebug::level(), DEBUG__DEBUG);
  EXPECT_TRUE(cDebug::writeToFile());
}

TEST_F(DebugTest, SavedStateOfTheWrongKindGivesTheDefaults) {
  writeFile(documents() / "kiln_settings.json", R"({"duckl": 9, "duckwife": "yes"})");
  cDebug::reset();
  cSettings::reset();
  cDebug::load();
  EXPECT_EQ(cDebug::level(), DEBUG__NONE);
  EXPECT_FALSE(cDebug::writeToFile());
  EXPECT_EQ(console.back(),
            "##cDebug needs android permission android.permission.WRITE_EXTERNAL_STORAGE");
}

}  // namespace
}  // namespace vexmap
