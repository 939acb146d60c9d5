// Bad input, one row each: the real binary must end with a clear message and its status, and
// leave the user's files as they were.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kiln/platform/files.h"
#include "startup_fixture.h"
#include "vexmap/app.h"
#include "vexmap/lib/cDebug.h"
#include "vexmap/lib/cSettings.h"
#include "vexmap/requires/AppGlobals.h"
#include "vexmap/requires/modules.h"

namespace vexmap {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::writeFile;

// Each test is a table of rows whose lambdas prepare bad files, and sometimes inspect them
// afterwards, through a BadInputTest&. The first two tests start the binary through run() and read
// its output from files under root; the last starts the app in this process. The
// using-declarations have to be public: TEST_F derives a class of its own, and C++ gives that
// class no protected access through a reference to its base.
class BadInputTest : public testing::StartupTest {
 public:
  // For the rows' own steps.
  using testing::StartupTest::documents;
  using testing::StartupTest::messages;
  using testing::StartupTest::root;

  // Only builds the path; a row decides what lies there: broken text, a FIFO, a link or nothing.
  fs::path settings() const { return documents() / "kiln_settings.json"; }

 protected:
  void SetUp() override {
    testing::StartupTest::SetUp();
    copySplashAssets();
    // The second test runs on the folder made here; the other two empty and remake it before each
    // row.
    fs::create_directories(documents());
  }

  // The text with "{root}" standing for the test's folder.
  std::string withRoot(std::string text) const {
    // Replaces every "{root}", six characters long, and searches again from the start each time,
    // so the folder's own path must not contain that text. With root at /tmp/x, "{root}/file"
    // becomes "/tmp/x/file".
    for (auto at = text.find("{root}"); at != std::string::npos; at = text.find("{root}"))
      text.replace(at, 6, root.string());
    return text;
  }

  // Runs the binary headless on the test's folders.
  int run(const std::string& args) {
    // A watchdog only: every row ends in well under a second, one that hangs is the fault.
    std::string command = "timeout 60 " + std::string(VEXMAP_BINARY) + " --headless --resources " +
                          (root / "resources").string() + " --documents " + documents().string() +
                          " --state " + stateFolder().string() + " " + withRoot(args) + " >" +
                          (root / "out").string() + " 2>" + (root / "err").string() + " </dev/null";
    // The shell splits the command at spaces, so neither the folders nor a row's arguments may
    // contain any. The row's arguments come after the fixture's folders, so a row's own
    // --resources, --documents or --state is the one that counts. A run cut off after 60 seconds
    // comes back as timeout's 124, which no row expects.
    int status = std::system(command.c_str());
    // -1 stands for a command that did not exit normally, and matches no row's status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

// Status 2 goes with the script rows, 1 with a trace or resource folder that cannot be used, and 0
// with settings or a picture the app carries on without.
TEST_F(BadInputTest, TheBinaryRefusesBadInputWithItsStatusAndMessageAndKeepsTheFiles) {
  // The inner lambda holds its own copy of the text, because the argument is gone by the time the
  // row runs.
  auto script = [](const std::string& text) {
    return [text](BadInputTest& t) { writeFile(t.root / "script.txt", text); };
  };
  // Opening a FIFO for reading blocks while nobody writes to it, so a binary that opened one
  // without checking would hang until the watchdog ends it.
  auto fifo = [](const char* name) {
    return [name](BadInputTest& t) { ASSERT_EQ(::mkfifo((t.root / name).c_str(), 0600), 0); };
  };
  // A row that leaves out filesLeft gets the empty lambda, so the loop can call it without a
  // check; calling an empty std::function would throw.
  struct Row {
    const char* input;
    std::function<void(BadInputTest&)> prepare;
    std::string args;
    int status;
    std::string errWords;  // on standard error ("{root}" stands for the test's folder)
    std::string outWords;  // on standard output, where the log goes
    // The files left as they were.
    std::function<void(BadInputTest&)> filesLeft = [](BadInputTest&) {};
  } rows[] = {
      {"a wait far beyond a day", script("wait 10\nwait 1e15\n"), "--script {root}/script.txt", 2,
       "vexmap: {root}/script.txt: line 2: wait takes milliseconds from 0 to 86400000", ""},
      {"a drag far beyond a day", script("drag 0 0 10 10 1e11\n"), "--script {root}/script.txt", 2,
       "line 1: drag takes milliseconds from 0 to 86400000", ""},
      {"a negative wait", script("wait -1\n"), "--script {root}/script.txt", 2,
       "line 1: wait takes milliseconds", ""},
      {"a tap far off any screen", script("tap 0 -1e300\n"), "--script {root}/script.txt", 2,
       "line 1: coordinate '-1e300' is beyond 100000 either way", ""},
      {"a script that is a folder", [](BadInputTest&) {}, "--script {root}/resources", 2,
       "vexmap: cannot read script {root}/resources: it is a folder", ""},
      {"a script that is a FIFO", fifo("script.fifo"), "--script {root}/script.fifo", 2,
       "vexmap: cannot read script {root}/script.fifo: it is not a regular file", ""},
      {"a trace on a full disk", [](BadInputTest&) {}, "--trace /dev/full", 1,
       "vexmap: cannot write trace file /dev/full: No space left on device", ""},
      {"a trace in a missing folder", [](BadInputTest&) {}, "--trace {root}/missing/trace.jsonl", 1,
       "vexmap: cannot write trace file {root}/missing/trace.jsonl: No such file", ""},
      {"a resource folder that is not there", [](BadInputTest&) {}, "--resources /nonexistent", 1,
       "vexmap: cannot use /nonexistent as the resource folder: it is not there\n", ""},
      {"settings that are not JSON",
       [](BadInputTest& t) { writeFile(t.settings(), "{\"duckl\": "); }, "", 0, "", "",
       [](BadInputTest& t) {
         EXPECT_EQ(readFile(t.settings()), "{\"duckl\": ");
         // A commit of the settings makes this copy, as the last test checks; here the broken file
         // has to stay alone.
         EXPECT_FALSE(fs::exists(t.documents() / "kiln_settings.json.unreadable"));
       }},
      {"settings that are a FIFO",
       [](BadInputTest& t) { ASSERT_EQ(::mkfifo(t.settings().c_str(), 0600), 0); }, "", 0, "", "",
       [](BadInputTest& t) { EXPECT_TRUE(fs::is_fifo(t.settings())); }},
      {"settings that are a link to an endless file",
       [](BadInputTest& t) { fs::create_symlink("/dev/zero", t.settings()); }, "", 0, "", "",
       [](BadInputTest& t) { EXPECT_EQ(fs::read_symlink(t.settings()), "/dev/zero"); }},
      {"a loading picture that is not a picture",
       [](BadInputTest& t) { writeFile(t.root / "resources/images/loading.jpg", "not a jpeg"); },
       "--script {root}/script.txt", 0, "", "splash: cannot load image images/loading.jpg"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.input);
    // Clears the last row's FIFO or link, which would make the next mkfifo or create_symlink fail.
    // A link is removed itself, not the file it points to.
    fs::remove_all(documents());
    fs::create_directories(documents());
    fs::remove(root / "script.txt");
    fs::remove(root / "script.fifo");
    copySplashAssets();
    // Written before prepare, so a row with a script of its own replaces this one, while the
    // loading picture row plays these 3000 ms.
    writeFile(root / "script.txt", "wait 3000\n");
    row.prepare(*this);
    EXPECT_EQ(run(row.args), row.status);
    std::string err = readFile(root / "err"), out = readFile(root / "out");
    // Empty words are found at position 0 in any text, so "" asks nothing of that stream.
    EXPECT_NE(err.find(withRoot(row.errWords)), std::string::npos) << err;
    EXPECT_NE(out.find(withRoot(row.outWords)), std::string::npos) << out;
    // The rows with status 0 have empty errWords, which would let any message pass; this demands
    // silence.
    if (row.status == 0) {
      EXPECT_EQ(err, "");
    }
    row.filesLeft(*this);
  }
}

// /proc serves as the unusable folder because it refuses new files even to root, whom permission
// bits would not stop.
TEST_F(BadInputTest, AnUnusableFolderIsSaidInOneLineBeforeTheAppStarts) {
  writeFile(root / "file", "not a folder");
  fs::create_directories(root / "empty");
  struct Row {
    std::string args;
    // Written without the "vexmap: " prefix. A text ending in ": " leaves the system's reason
    // after it open.
    std::string said;  // the one line on standard error
  } rows[] = {
      {"--resources /nonexistent",
       "cannot use /nonexistent as the resource folder: it is not there"},
      {"--resources {root}/file",
       "cannot use {root}/file as the resource folder: it is not a folder"},
      {"--resources {root}/empty",
       "cannot use {root}/empty as the resource folder: it holds no nags.json"},
      {"--documents /proc", "cannot use /proc as the documents folder: cannot make a file in it: "},
      {"--state /proc", "cannot use /proc as the state folder: cannot make a file in it: "},
      {"--documents {root}/file",
       "cannot use {root}/file as the documents folder: it is not a folder"},
      {"--state {root}/file/below",
       "cannot use {root}/file/below as the state folder: cannot create the folder: "},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args);
    // Without this, a debug log left by an earlier row would be taken for this run's.
    fs::remove_all(stateFolder());
    EXPECT_EQ(run(row.args), 1);
    std::string err = readFile(root / "err");
    // Searching backwards from position 0 can only match at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(err.rfind("vexmap: " + withRoot(row.said), 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(readFile(root / "out"), "") << "the app did not start, nor log";
    EXPECT_FALSE(fs::exists(stateFolder() / "tovtmp")) << "no debug log was opened";
  }
}

// What the binary cannot reach yet: a commit of the settings after an app start, as the hidden
// debug code makes one. Each row leaves the old bytes whole and writes through no link.
TEST_F(BadInputTest, ACommitAfterStartUpKeepsWhatWasThereAndWritesThroughNoLink) {
  struct Row {
    const char* input;
    std::function<void(BadInputTest&)> prepare;
    // The step of the file replacement that is made to fail with ENOSPC; nullopt lets the commit
    // run undisturbed.
    std::optional<kiln::ReplaceStep> failAt;
    std::string thrown;  // "" when the commit works
    std::function<void(BadInputTest&)> filesLeft;
  } rows[] = {
      {"settings that are not JSON",
       [](BadInputTest& t) { writeFile(t.settings(), "{\"duckl\": "); }, std::nullopt, "",
       [](BadInputTest& t) {
         EXPECT_EQ(readFile(t.documents() / "kiln_settings.json.unreadable"), "{\"duckl\": ");
         EXPECT_EQ(cSettings::data().get("duckl"), kiln::Value(DEBUG__INFO));
         auto warnings = t.messages("WARN");
         // Ends the check here when there is no warning, since back() on an empty vector is
         // undefined.
         ASSERT_FALSE(warnings.empty());
         EXPECT_NE(warnings.back().find("kept it as " + t.settings().string() + ".unreadable"),
                   std::string::npos)
             << warnings.back();
       }},
      {"a link where a temporary file once had its fixed name",
       [](BadInputTest& t) {
         // A commit that wrote to the fixed .tmp name would follow the link and overwrite this
         // file, so its text shows whether that happened.
         writeFile(t.root / "victim.txt", "victim");
         fs::create_symlink(t.root / "victim.txt", t.documents() / "kiln_settings.json.tmp");
       },
       std::nullopt, "",
       [](BadInputTest& t) { EXPECT_EQ(readFile(t.root / "victim.txt"), "victim"); }},
      {"a full disk", [](BadInputTest& t) { writeFile(t.settings(), "{\"musac\": true}"); },
       kiln::ReplaceStep::Write, "couldnt write file kiln_settings.json",
       [](BadInputTest& t) {
         EXPECT_EQ(readFile(t.settings()), "{\"musac\": true}");
         // The distance from the first directory entry to the end is the number of entries.
         EXPECT_EQ(std::distance(fs::directory_iterator(t.documents()), fs::directory_iterator()),
                   1);  // the settings alone: no temporary file
       }},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.input);
    // This test runs the app in its own process, where the modules' static state would otherwise
    // carry over from row to row.
    resetModules();
    cDebug::setConsole([this](const std::string& line) { console.push_back(line); });
    fs::remove_all(documents());
    fs::create_directories(documents());
    // Comes before the start because the app reads the saved settings while starting.
    row.prepare(*this);
    makeEngine(/*simulator=*/false);  // the splash, which goes on without its pictures
    ASSERT_TRUE(startApp(*engine, testing::offlineOptions(), &error)) << error;
    std::optional<kiln::ReplaceFileFault> fault;
    // Armed only after the app has started, so that the failure strikes the commit below and not a
    // write during start-up.
    if (row.failAt) fault.emplace(*row.failAt, ENOSPC);
    EXPECT_EQ(testing::thrown([] { cDebug::saveState(); }),
              row.thrown.empty() ? "(nothing thrown)" : row.thrown);
    // Ends the fault before the files are checked.
    fault.reset();
    row.filesLeft(*this);
  }
}

}  // namespace
}  // namespace vexmap
