#include "kiln/device/device.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>

#include "kiln/core/clock.h"
#include "kiln/core/trace.h"
#include "kiln/platform/files.h"

namespace kiln {
namespace {

namespace fs = std::filesystem;

struct DeviceTest : ::testing::Test {
  // The process id keeps test processes running at the same time out of each other's folders.
  fs::path root = fs::temp_directory_path() / ("kiln-device-" + std::to_string(::getpid()));
  VirtualClock clock;
  Trace trace{clock};

  void TearDown() override { fs::remove_all(root); }
  // Each call builds a new Device over the same two folders, so a second call acts as a later run
  // of the program.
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
  // The fixed 4 and the [89ab] digit are the version and variant marks of a random UUID.
  EXPECT_TRUE(
      std::regex_match(id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-"
                                      "[0-9a-f]{12}")))
      << id;
  EXPECT_EQ(device().deviceId(), id);  // a later run reads it back
  std::ifstream machine("/etc/machine-id");
  std::string hardware;
  // Where the machine has an id, its first eight characters must not turn up in the device's;
  // where the file is missing, the check is skipped.
  if (machine >> hardware) {
    EXPECT_EQ(id.find(hardware.substr(0, 8)), std::string::npos);
  }

  // Content that does not parse as an id is replaced by a new id, and the next device reads that
  // one back.
  std::ofstream(root / "documents" / "device-id") << "not an id\n";
  std::string fresh = device().deviceId();
  EXPECT_NE(fresh, id);
  EXPECT_EQ(device().deviceId(), fresh);

  // Something that is not a file there is not waited on.
  fs::remove(root / "documents" / "device-id");
  // Opening a pipe for reading normally blocks until a writer appears, so a plain open would hang
  // here. The last comparison shows that the new id was stored in spite of the pipe.
  ASSERT_EQ(::mkfifo((root / "documents" / "device-id").c_str(), 0600), 0);
  std::string afterFifo = device().deviceId();
  EXPECT_NE(afterFifo, fresh);
  EXPECT_EQ(device().deviceId(), afterFifo);
}

TEST_F(DeviceTest, TellsWhatItIsAndMakesItsStateFolder) {
  Device d = device();
  EXPECT_EQ(d.platformName(), "Linux");
  EXPECT_EQ(d.environment(), "device");
  EXPECT_EQ(*d.stateFolder(), (root / "state").string());
  EXPECT_TRUE(fs::is_directory(root / "state"));
}

// Sets (or, with nothing, unsets) an environment variable for as long as it lives.
class ScopedVariable {
 public:
  // Keeps the name as a pointer, so the string must outlive this object, as a literal does. The
  // old value is copied, because the pointer from getenv may not survive the setenv that follows.
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  // Empty when the variable was not set before, which the destructor restores by unsetting it; a
  // variable set to "" is kept apart from that.
  std::optional<std::string> old_;
};

// With no base variable and no HOME, the folders go in the temporary folder that TMPDIR names,
// even one that is not there: asking where they are never throws, and making them fails with
// a log line.
TEST_F(DeviceTest, WithoutHomeTheFoldersAreInTheTemporaryFolderEvenOneThatIsNotThere) {
  fs::create_directories(root);
  std::ofstream(root / "file") << "not a folder";
  // A path below a regular file can never be made into a folder, whatever rights the test runs
  // with.
  const std::string temporary = (root / "file" / "tmp").string();
  // These must come before the Device so that it sees the changed environment, and they put the
  // old values back when the test ends.
  ScopedVariable data("XDG_DATA_HOME", nullptr), state("XDG_STATE_HOME", nullptr),
      home("HOME", nullptr), tmpdir("TMPDIR", temporary.c_str());
  DeviceConfig c;
  c.appName = "app";
  Device d(c, trace);
  EXPECT_EQ(d.statePath(), temporary + "/app");
  EXPECT_EQ(d.documentsPath(), temporary + "/app");
  EXPECT_FALSE(d.stateFolder());
}

// A file that cannot be opened reads as empty text, so callers compare with content that is not
// empty.
std::string contentOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Directory order is unspecified, so the names are sorted before they are compared.
std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The desktop has no reduced-motion setting: false, unless the environment stands in with "1";
// a value the device was given wins over the environment.
TEST_F(DeviceTest, ReducedMotionIsPreferredOnlyWhenTheEnvironmentSaysOneOrTheDeviceWasTold) {
  // The rows "11" and "yes" show that the whole value must equal "1", not merely start with it or
  // sound like consent.
  struct Case {
    const char* env;  // nullptr: unset
    std::optional<bool> given;
    bool prefers;
  } cases[] = {{nullptr, std::nullopt, false},
               {"1", std::nullopt, true},
               {"0", std::nullopt, false},
               {"", std::nullopt, false},
               {"yes", std::nullopt, false},
               {"11", std::nullopt, false},
               {"1", false, false},
               {nullptr, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.env ? c.env : "(unset)") + " given " +
                 (c.given ? std::to_string(*c.given) : "nothing"));
    // The environment belongs to the whole process, so every row sets or clears the variable and
    // inherits nothing from the row before.
    if (c.env) {
      ::setenv("KILN_REDUCED_MOTION", c.env, 1);
    } else {
      ::unsetenv("KILN_REDUCED_MOTION");
    }
    DeviceConfig config;
    config.reducedMotion = c.given;
    EXPECT_EQ(Device(config, trace).prefersReducedMotion(), c.prefers);
  }
  ::unsetenv("KILN_REDUCED_MOTION");
}

TEST_F(DeviceTest, AFailedReplaceLeavesTheOldFileWholeAndNoTemporaryFile) {
  fs::create_directories(root);
  fs::path file = root / "kept.txt";
  std::string error;
  ASSERT_TRUE(replaceFile(file.string(), "old\n", &error)) << error;
  // Each row makes one step of the replacement fail with a chosen error number, and names the
  // words the message must begin with.
  struct Case {
    ReplaceStep step;
    int errorNumber;
    const char* words;
  } cases[] = {
      {ReplaceStep::Create, EACCES, "cannot create a temporary file beside "},
      {ReplaceStep::Write, ENOSPC, "cannot write "},
      {ReplaceStep::Sync, EIO, "cannot sync "},
      {ReplaceStep::Close, EIO, "cannot close "},
      {ReplaceStep::Rename, EXDEV, "cannot rename "},
  };
  for (const auto& c : cases) {
    error.clear();
    {
      // The fault lasts as long as this object; the block ends it before the checks, and the
      // replacement after the loop succeeds.
      ReplaceFileFault fault(c.step, c.errorNumber);
      EXPECT_FALSE(replaceFile(file.string(), "new\n", &error));
    }
    EXPECT_EQ(error.rfind(c.words, 0), 0u) << error;
    EXPECT_NE(error.find(std::strerror(c.errorNumber)), std::string::npos) << error;
    // Even a failure at the rename, when the new content is already written, must leave the old
    // text in place.
    EXPECT_EQ(contentOf(file), "old\n") << error;
    EXPECT_EQ(namesIn(root), std::vector<std::string>{"kept.txt"}) << error;
  }
  EXPECT_TRUE(replaceFile(file.string(), "new\n", &error)) << error;
  EXPECT_EQ(contentOf(file), "new\n");
}

TEST_F(DeviceTest, AReplaceWritesThroughNoLinkAndLeavesOtherFilesAlone) {
  fs::create_directories(root / "elsewhere");
  fs::path victim = root / "elsewhere" / "victim.txt";
  std::ofstream(victim) << "victim\n";
  fs::path file = root / "kept.txt";
  // Links where a temporary file once had a fixed name, and the file itself a link.
  fs::create_symlink(victim, root / "kept.txt.tmp");
  // Replacing the file swaps the link itself for a regular file; writing through it would have
  // changed the victim.
  fs::create_symlink(victim, file);
  std::string error;
  ASSERT_TRUE(replaceFile(file.string(), "mine\n", &error)) << error;
  // The second round starts from a regular file, where the first started from a link.
  ASSERT_TRUE(replaceFile(file.string(), "mine again\n", &error)) << error;
  EXPECT_EQ(contentOf(victim), "victim\n");
  EXPECT_FALSE(fs::is_symlink(file));
  EXPECT_EQ(contentOf(file), "mine again\n");
  // The planted kept.txt.tmp link is still there, so the replacement neither used that name nor
  // tidied it away.
  EXPECT_EQ(namesIn(root), (std::vector<std::string>{"elsewhere", "kept.txt", "kept.txt.tmp"}));
}

TEST_F(DeviceTest, ReadsOnlyARegularFileOfAtMostTheSizeGiven) {
  fs::create_directories(root);
  std::ofstream(root / "ten.txt") << "0123456789";
  ASSERT_EQ(::mkfifo((root / "fifo").c_str(), 0600), 0);  // no writer: opening it could wait
  // The limit is inclusive: ten bytes pass with a maximum of 10 and fail with 9. A path counts as
  // found when something is there, even if it cannot be read as a file, so a folder is found while
  // a path below a regular file is not.
  struct Case {
    fs::path path;
    std::size_t max;
    bool found;
    const char* text;   // nullptr: no text
    const char* error;  // the reason, after "cannot read PATH: "
  } cases[] = {
      {root / "ten.txt", 10, true, "0123456789", ""},
      {root / "ten.txt", 9, true, nullptr, "it is larger than 9 bytes"},
      {root / "missing.txt", 10, false, nullptr, "No such file or directory"},
      {root, 10, true, nullptr, "it is a folder"},
      {root / "fifo", 10, true, nullptr, "it is not a regular file"},
      {"/dev/zero", 1 << 20, true, nullptr, "it is not a regular file"},
      {root / "ten.txt" / "below", 10, false, nullptr, "Not a directory"},
  };
  for (const auto& c : cases) {
    FileRead read = readFile(c.path.string(), c.max);
    EXPECT_EQ(read.found, c.found) << c.path;
    if (c.text) {
      EXPECT_EQ(read.text, std::optional<std::string>(c.text)) << c.path;
      EXPECT_EQ(read.reason, "");
    } else {
      EXPECT_FALSE(read.text) << c.path;
      // The full message is built from the path and the reason, so the rows need only the reason.
      EXPECT_EQ(read.error(), "cannot read " + c.path.string() + ": " + c.error);
    }
  }
}

TEST_F(DeviceTest, TheResourceFolderIsTheNearestAssetsFolderHoldingTheMarker) {
  fs::create_directories(root / "app" / "bin" / "deep");
  fs::create_directories(root / "app" / "assets" / "data");
  std::ofstream(root / "app" / "assets" / "data" / "catalogue.json") << "{}";
  fs::create_directories(root / "app" / "bin" / "assets" / "data" / "catalogue.json");  // a folder
  fs::create_directories(root / "assets");
  std::ofstream(root / "assets" / "other.json") << "{}";
  // From app/bin/deep the search climbs to bin, whose assets folder has a folder where the marker
  // file should be, and goes on to app/assets. The second row shows that the starting folder
  // itself is searched too.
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

// Addresses arrive in replies: a long one is refused in one pass, never by a matcher that
// recurses per character (30,000 of them overflowed the stack).
TEST_F(DeviceTest, AnOpenableAddressIsHttpOrHttpsWithAHostAndAtMost2048Characters) {
  // The length is that of the whole address, head included: a 20-character head padded to 30000
  // gets 29980 letters. It must not be less than the head's size, or the unsigned subtraction
  // wraps round.
  auto padded = [](const std::string& head, std::size_t length) {
    return head + std::string(length - head.size(), 'a');
  };
  // The rows cover the scheme in either case, a missing host, spaces and control characters, and
  // lengths on both sides of the limit.
  struct Case {
    std::string url;
    bool openable;
  } cases[] = {
      {"http://example.org", true},
      {"HTTPS://example.org/a?b=1#c", true},
      {"https://h", true},
      {"http://host:8080/path with space", false},
      {"http:///path", false},
      {"https://?q", false},
      {"http://", false},
      {"ftp://example.org/", false},
      {"http:/example.org", false},
      {"javascript://example.org", false},
      {" http://example.org", false},
      {"http://exa mple.org/", false},
      {"http://example.org/\n", false},
      {"http://example.org/\t", false},
      {"", false},
      {padded("https://example.org/", kMaxUrlLength), true},
      {padded("https://example.org/", kMaxUrlLength + 1), false},
      {padded("https://example.org/", 30000), false},
      {padded("https://", 30000), false},
      {padded("https://example.org/", 1 << 20), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(isOpenableUrl(c.url), c.openable)
        << c.url.substr(0, 60) << " (" << c.url.size() << " characters)";
  // The device refuses it as it refuses any other address: traced, never opened.
  TraceRecorder lines;
  // Attached before the call so that the refusal is recorded.
  lines.attach(trace);
  int launched = 0;
  DeviceConfig config;
  // Counts launches and reports success, so a count of zero means the address was turned down
  // before the launcher was reached.
  config.launcher = [&](const std::string&, std::string*) { return ++launched, true; };
  Device d(config, trace);
  EXPECT_FALSE(d.openUrl(padded("https://example.org/", 30000)));
  EXPECT_EQ(launched, 0);
  ASSERT_EQ(lines.of("browser").size(), 1u);
  EXPECT_TRUE(lines.of("browser")[0].get("refused").asBool());
}

}  // namespace
}  // namespace kiln
