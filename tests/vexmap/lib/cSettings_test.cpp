/*
 * Runs the settings store against real files in a documents folder. load() reads the file into
 * memory, set() changes memory and counts the change, and commit() writes the file if anything
 * changed. A commit that fails leaves the old file, the values in memory and the count, so a later
 * one can try again. A file that cannot be used gives no settings and is moved aside by the first
 * commit before a new one takes its place. restart() drops the memory and loads again, so values
 * read after it come from disk.
 */
#include "vexmap/lib/cSettings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "app_fixture.h"
#include "kiln/core/json.h"
#include "kiln/platform/files.h"
#include "vexmap/lib/cJson.h"

namespace vexmap {
namespace {

namespace fs = std::filesystem;
using testing::AppTest;
using testing::readFile;
using testing::writeFile;

class SettingsTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    makeEngine();
  }
  fs::path file() const { return documents() / "kiln_settings.json"; }
  // As the next start of the app: the file is read again.
  void restart() {
    // Makes no commit of its own, so changes not yet committed are gone after it.
    resetModules();
    cSettings::load();
  }
  std::vector<std::string> filesInDocuments() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(documents()))
      names.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted before they are compared
    // with a list.
    std::sort(names.begin(), names.end());
    return names;
  }
  kiln::Table fileContent() const {
    auto decoded = kiln::parseJson(readFile(file()));
    // An ASSERT cannot be used in a function that returns a value. The failure is recorded here,
    // and an empty table is returned when nothing could be parsed.
    EXPECT_TRUE(decoded.value && decoded.value->isTable()) << readFile(file());
    return decoded.value ? decoded.value->asTable() : kiln::Table();
  }
};

TEST_F(SettingsTest, StoredFalseIsAValueAcrossRuns) {
  cSettings::load();
  EXPECT_EQ(cSettings::get("musac", "default"), kiln::Value("default"));
  cSettings::set("musac", false);
  cSettings::commit();
  restart();
  // The default here is true, so false can come back just if a stored false is told apart from a
  // missing key.
  EXPECT_EQ(cSettings::get("musac", true), kiln::Value(false));
}

// Never chosen, reduce motion follows the device; a choice stored wins, either way.
TEST_F(SettingsTest, ReduceMotionIsTheStoredChoiceElseWhatTheDevicePrefers) {
  // In the last two rows the stored value is a string or a number and not a boolean. It does not
  // count as a choice, so the device decides: "yes" with a device that prefers it gives true, and
  // 1 with one that does not gives false.
  struct Case {
    const char* file;  // the settings file's text; nullptr: none
    bool devicePrefers;
    bool reduced;
  } cases[] = {{nullptr, false, false},
               {nullptr, true, true},
               {R"({"reduceMotion": true})", false, true},
               {R"({"reduceMotion": false})", true, false},
               {R"({"reduceMotion": "yes"})", true, true},
               {R"({"reduceMotion": 1})", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file ? c.file : "(no file)") + " device " +
                 (c.devicePrefers ? "prefers" : "does not"));
    // Clears what the row before left, since a row may ask for no file at all.
    fs::remove(file());
    if (c.file) writeFile(file(), c.file);
    if (c.devicePrefers) {
      ::setenv("KILN_REDUCED_MOTION", "1", 1);
    } else {
      ::unsetenv("KILN_REDUCED_MOTION");
    }
    restart();
    EXPECT_EQ(cSettings::reduceMotion(), c.reduced);
  }
  ::unsetenv("KILN_REDUCED_MOTION");
}

TEST_F(SettingsTest, EqualSetsCountOnceAndACommitWithoutChangeWritesNothing) {
  cSettings::load();
  cSettings::set("inner_cid", "abc");
  cSettings::set("inner_cid", "abc");
  // The second set stores an equal value and so does not raise the count. The first commit brings
  // it back to zero, and the second finds nothing to write, which leaves one write in the trace.
  EXPECT_EQ(cSettings::changed(), 1);
  cSettings::commit();
  cSettings::commit();
  ASSERT_EQ(trace.of("settings.write").size(), 1u);
  EXPECT_EQ(trace.of("settings.write")[0].get("file").asText(), "kiln_settings.json");
  // The settings file stands alone: the write left no temporary file beside it.
  EXPECT_EQ(filesInDocuments(), std::vector<std::string>{"kiln_settings.json"});
}

TEST_F(SettingsTest, AKeySetToNothingLeavesTheFile) {
  cSettings::load();
  cSettings::set("elephant", "ann");
  cSettings::set("porpoise", "Ann");
  cSettings::commit();
  // An empty value removes the key. It is not written as a null member.
  cSettings::set("elephant", kiln::Value());
  cSettings::commit();
  kiln::Table saved = fileContent();
  EXPECT_FALSE(saved.has("elephant"));
  EXPECT_EQ(saved.get("porpoise"), kiln::Value("Ann"));
}

TEST_F(SettingsTest, BadFilesGiveTheirValidMembersAndTheNextCommitWritesAValidFile) {
  // The first five texts hold no JSON object and give nothing. The last is an object with mixed
  // members: the number, the string and the boolean are kept, while the list, the nested object
  // and the null are dropped.
  struct Case {
    const char* text;
    std::vector<std::string> kept;
  } cases[] = {
      {"", {}},
      {"not json {", {}},
      {"[1, 2]", {}},
      {"42", {}},
      {"null", {}},
      {"{\"a\": 1, \"b\": [1], \"c\": {\"d\": 1}, \"e\": \"x\", \"f\": true, \"g\": null}",
       {"a", "e", "f"}},
  };
  for (const auto& c : cases) {
    writeFile(file(), c.text);
    restart();
    std::vector<std::string> keys;
    for (const auto& [k, v] : cSettings::data()) keys.push_back(k);
    EXPECT_EQ(keys, c.kept) << c.text;
    cSettings::set("duckl", 4);
    cSettings::commit();
    kiln::Table saved = fileContent();
    EXPECT_EQ(saved.get("duckl"), kiln::Value(4)) << c.text;
    // The file holds the kept members and the new one, so the last row gives 3 + 1 = 4. Members
    // dropped in reading do not come back in writing.
    EXPECT_EQ(saved.size(), c.kept.size() + 1) << c.text;
  }
}

// What a settings file that cannot be used is made of, as a test places it.
enum class Unusable { Text, Fifo, LinkToZero, Folder };

TEST_F(SettingsTest, AFileThatCannotBeUsedIsKeptAsideAtTheFirstCommitAndWhereIsLogged) {
  // The text around the filler is 9 bytes long, 7 before it and 2 after, so maxBytes - 9 letters
  // bring the file to exactly the limit of 1048576. A later row adds one space, which is still
  // valid JSON, so size alone is what refuses it.
  std::string atLimit = "{\"a\": \"" + std::string(cSettings::maxBytes - 9, 'x') + "\"}";
  ASSERT_EQ(atLimit.size(), cSettings::maxBytes);
  struct Case {
    const char* what;
    Unusable kind;
    std::string text;
    bool used;         // read as settings: nothing is kept aside
    const char* logs;  // words of the warning, after the path
  } cases[] = {
      {"broken JSON", Unusable::Text, "{\"duckl\": 2,", false, ""},
      {"a list", Unusable::Text, "[1, 2]", false, " is not a JSON object"},
      {"null", Unusable::Text, "null", false, ": the file holds null"},
      {"at the size limit", Unusable::Text, atLimit, true, ""},
      {"one byte past it", Unusable::Text, atLimit + " ", false, ": it is larger than 1048576"},
      {"a FIFO", Unusable::Fifo, "", false, ": it is not a regular file"},
      {"a link to /dev/zero", Unusable::LinkToZero, "", false, ": it is not a regular file"},
      {"a folder", Unusable::Folder, "", false, ": it is a folder"},
  };
  const fs::path kept = documents() / "kiln_settings.json.unreadable";
  for (const auto& c : cases) {
    // Empties the folder for each row. A file kept aside by the row before would hold the name
    // this one expects, and the next would get a numbered name.
    fs::remove_all(documents());
    fs::create_directories(documents());
    switch (c.kind) {
      case Unusable::Text: writeFile(file(), c.text); break;
      // Opening a FIFO for reading waits for a writer, and there is none. Loading has to refuse it
      // by its kind, or the test would hang.
      case Unusable::Fifo: ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0); break;
      // Reading /dev/zero has no end, so the file a link leads to has to be checked as well,
      // before any reading.
      case Unusable::LinkToZero: fs::create_symlink("/dev/zero", file()); break;
      case Unusable::Folder: fs::create_directory(file()); break;
    }
    resetModules();
    cDebug::load();  // reads the settings, as at start
    cDebug::setLevel(DEBUG__WARN);
    // Cleared after the debug log has loaded the settings, so the count of warnings below covers
    // what is logged from here on, the commit included.
    trace.lines.clear();
    EXPECT_EQ(cSettings::data().has("a"), c.used) << c.what;
    cSettings::set("musac", true);
    cSettings::commit();
    EXPECT_EQ(fileContent().get("musac"), kiln::Value(true)) << c.what;
    if (c.used) {
      // symlink_status() looks at the name itself and does not follow a link, so even a link that
      // leads nowhere would be noticed.
      EXPECT_FALSE(fs::exists(fs::symlink_status(kept))) << c.what;
      EXPECT_TRUE(messages("WARN").empty()) << c.what;
      continue;
    }
    // The thing itself is moved, not a copy of its content: a FIFO is still a FIFO, a link still
    // points where it did, and a folder is still a folder.
    switch (c.kind) {
      case Unusable::Text: EXPECT_EQ(readFile(kept), c.text) << c.what; break;
      case Unusable::Fifo: EXPECT_TRUE(fs::is_fifo(kept)) << c.what; break;
      case Unusable::LinkToZero: EXPECT_EQ(fs::read_symlink(kept), "/dev/zero"); break;
      case Unusable::Folder: EXPECT_TRUE(fs::is_directory(kept)) << c.what; break;
    }
    // One warning tells the whole story: the path, the reason and the name the file was kept
    // under.
    ASSERT_EQ(messages("WARN").size(), 1u) << c.what;
    std::string warning = messages("WARN")[0];
    EXPECT_NE(warning.find(file().string() + c.logs), std::string::npos) << warning;
    EXPECT_NE(warning.find("; kept it as " + kept.string()), std::string::npos) << warning;
  }
}

TEST_F(SettingsTest, AnUnusableFileThatCannotBeMovedAsideIsNotReplaced) {
  writeFile(file(), "not json");
  restart();
  cSettings::set("musac", true);
  {
    // The fault lasts as long as this object. The commit inside the block cannot rename, while the
    // one after the block works normally.
    kiln::ReplaceFileFault cannotMove(kiln::ReplaceStep::Rename);
    EXPECT_EQ(testing::thrown([] { cSettings::commit(); }),
              "couldnt write file kiln_settings.json");
  }
  EXPECT_EQ(readFile(file()), "not json");
  // The change still counts as unsaved, which is what makes the next commit try again.
  EXPECT_EQ(cSettings::changed(), 1);
  EXPECT_EQ(filesInDocuments(), std::vector<std::string>{"kiln_settings.json"});

  cSettings::commit();
  // The retry first moves the bad file aside and then writes the new one, so both are there
  // afterwards.
  EXPECT_EQ(readFile(documents() / "kiln_settings.json.unreadable"), "not json");
  EXPECT_EQ(fileContent().get("musac"), kiln::Value(true));
  // Kept once: a later commit replaces the settings file itself.
  cSettings::set("musac", false);
  cSettings::commit();
  EXPECT_EQ(readFile(documents() / "kiln_settings.json.unreadable"), "not json");
  EXPECT_EQ(fileContent().get("musac"), kiln::Value(false));
}

TEST_F(SettingsTest, EachUnusableFileIsKeptUnderANameOfItsOwn) {
  // A folder where the next name would go is taken too: nothing kept is replaced.
  writeFile(documents() / "kiln_settings.json.unreadable.3" / "in the way", "");
  // Each pass is a new start with a new bad file. The first takes the plain .unreadable name and
  // the second takes .2; .3 is held by the folder, so the third goes on to .4.
  const char* bad[] = {"first", "second", "third"};
  for (const char* text : bad) {
    writeFile(file(), text);
    restart();
    cSettings::set("musac", std::string(text));
    cSettings::commit();
  }
  EXPECT_EQ(readFile(documents() / "kiln_settings.json.unreadable"), "first");
  EXPECT_EQ(readFile(documents() / "kiln_settings.json.unreadable.2"), "second");
  EXPECT_TRUE(fs::is_directory(documents() / "kiln_settings.json.unreadable.3"));
  EXPECT_EQ(readFile(documents() / "kiln_settings.json.unreadable.4"), "third");
  EXPECT_EQ(fileContent().get("musac"), kiln::Value("third"));
}

TEST_F(SettingsTest, TemporaryFilesThatAKilledWriteLeftGoAtTheNextStart) {
  cSettings::load();
  cSettings::set("duckl", 5);
  cSettings::commit();
  // Names a write makes, one of them a link: the link goes, not what it points to.
  for (const char* stray : {"kiln_settings.json.a1b2c3d4.tmp", "kiln_settings.json.zzzzzzzz.tmp"})
    writeFile(documents() / stray, "{\"duckl\": 4");
  // The target lies outside the documents folder, so the check at the end can tell removing the
  // link from removing the file behind it.
  writeFile(root / "elsewhere.txt", "not the app's");
  fs::create_symlink(root / "elsewhere.txt", documents() / "kiln_settings.json.00000000.tmp");
  // Names a write never makes stay.
  const std::vector<std::string> others{"kiln_settings.json",
                                        "kiln_settings.json.ABCDEFGH.tmp",
                                        "kiln_settings.json.a1b2c3d.tmp",
                                        "kiln_settings.json.a1b2c3d4.tmp.old",
                                        "kiln_settings.json.unreadable",
                                        "notes.json.a1b2c3d4.tmp"};
  // The settings file is left out here because it holds the committed 5 that the last check reads.
  for (const auto& name : others)
    if (name != "kiln_settings.json") writeFile(documents() / name, "theirs");
  restart();
  // A temporary name has eight lower-case letters or digits between the file name and .tmp. The
  // names that stay break this by capitals, by seven characters, by an added ending, by lacking
  // that part or by belonging to another file. The list is written in sorted order to match.
  EXPECT_EQ(filesInDocuments(), others);
  EXPECT_EQ(readFile(root / "elsewhere.txt"), "not the app's");
  // The leftovers held 4, so reading 5 shows that none of them was taken for the settings.
  EXPECT_EQ(cSettings::get("duckl"), kiln::Value(5));
}

TEST_F(SettingsTest, AFailedWriteKeepsTheOldFileTheMemoryAndTheCount) {
  cSettings::load();
  cSettings::set("duckl", 5);
  cSettings::commit();
  std::string before = readFile(file());
  cSettings::set("duckl", 6);
  {
    // Simulates a full disk while the new content is being written. The old file has to stay byte
    // for byte, with no partial file next to it.
    kiln::ReplaceFileFault fullDisk(kiln::ReplaceStep::Write, ENOSPC);
    EXPECT_EQ(testing::thrown([] { cSettings::commit(); }),
              "couldnt write file kiln_settings.json");
  }
  EXPECT_EQ(readFile(file()), before);
  // The count stays at 1 after the failure and falls to 0 once the later commit has succeeded.
  EXPECT_EQ(cSettings::changed(), 1);
  EXPECT_EQ(cSettings::get("duckl"), kiln::Value(6));
  EXPECT_EQ(filesInDocuments(), std::vector<std::string>{"kiln_settings.json"});

  cSettings::commit();
  EXPECT_EQ(fileContent().get("duckl"), kiln::Value(6));
  EXPECT_EQ(cSettings::changed(), 0);
}

TEST_F(SettingsTest, AnUnwritableDocumentsFolderRaisesAndKeepsTheSettings) {
  cSettings::load();
  // This is a regular file, so no folder can be made beneath it and the documents path set below
  // cannot exist.
  writeFile(root / "blocked", "x");
  kiln::EngineConfig config;
  config.device.documents = (root / "blocked" / "documents").string();
  // The engine is exchanged without a module reset, so the settings loaded before stay in memory
  // and just the place to write them changes.
  useEngine(std::make_unique<kiln::Engine>(std::make_unique<kiln::HeadlessBackend>(), config));
  cSettings::set("musac", true);
  EXPECT_THROW(cSettings::commit(), cError);
  EXPECT_EQ(cSettings::get("musac"), kiln::Value(true));
}

TEST_F(SettingsTest, MissingKeysAndUnstorableValuesAreRefused) {
  cSettings::load();
  try {
    // FAIL() returns from the test and throws nothing, so the handler below sees just the error
    // from the call.
    cSettings::get("");
    FAIL();
  } catch (const cError& e) {
    EXPECT_STREQ(e.what(), "cSettings:Attempting to get with a nil key");
  }
  try {
    cSettings::set("", 1);
    FAIL();
  } catch (const cError& e) {
    EXPECT_STREQ(e.what(), "cSettings:Attempting to set with a nil key");
  }
  // A table is not a value the file can store. set() refuses it before memory changes, so the
  // count stays at 0.
  EXPECT_THROW(cSettings::set("k", kiln::Table{{"a", 1}}), cError);
  EXPECT_EQ(cSettings::changed(), 0);
}

TEST_F(SettingsTest, LoadJsonAnswersNothingForAMissingFileAndThrowsForABrokenOne) {
  writeFile(root / "resources" / "broken.json", "{\"a\": ");
  writeFile(root / "resources" / "good.json", "{\"a\": [1, 2]}");
  // Before the debug log exists a broken file answers nothing.
  EXPECT_FALSE(cJson::loadJson("broken.json").has_value());

  cDebug::load();
  cDebug::setLevel(DEBUG__DEBUG);
  // A missing file is an ordinary answer: an empty optional and a debug line with the full path,
  // in contrast to the broken file below, which throws once the debug log is loaded.
  EXPECT_FALSE(cJson::loadJson("missing.json").has_value());
  std::string missing = (root / "resources" / "missing.json").string();
  EXPECT_EQ(messages("DEBUG").back(), "cJson: no file found: " + missing);
  try {
    cJson::loadJson("broken.json");
    FAIL();
  } catch (const cError& e) {
    EXPECT_EQ(std::string(e.what()), "cJson: check for syntax errors in: file  " +
                                         (root / "resources" / "broken.json").string());
  }
  auto good = cJson::loadJson("good.json");
  ASSERT_TRUE(good.has_value());
  EXPECT_EQ((*good)["a"].asList().size(), 2u);
}

}  // namespace
}  // namespace vexmap
