/*
 * Runs image downloads against a local server and checks the file on disk, the delivered result,
 * the log and the trace. Most tests go through the fixture's download(), which starts a request on
 * the engine and then runs its loop, where the callback is called. Every download of a test has
 * the same target file, so a later one meets what an earlier one left there. The failure tests
 * check that the old image survives, or that no file appears, and that no partial file stays
 * behind.
 */
#include "kiln/net/download.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "kiln/backend/headless/headless_backend.h"
#include "kiln/core/log.h"
#include "kiln/core/trace.h"
#include "kiln/display/picture.h"
#include "kiln/engine.h"
#include "kiln/platform/files.h"
#include "support/files.h"
#include "support/local_server.h"

namespace kiln {
namespace {

namespace fs = std::filesystem;
using testing::LocalServer;
using testing::readFile;

// A PNG header of 2 x 3, padded with zeros to `size` bytes: all the probe reads.
std::string pngOf(std::size_t size) {
  // The length is given because the bytes contain zeros: built from the pointer alone, the string
  // would end after the first 8.
  std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x02\0\0\0\x03\x08\x06\0\0\0", 29);
  // The larger of the two sizes is taken so that a `size` under 29 cannot cut the header short.
  bytes.resize(std::max(size, bytes.size()), '\0');
  return bytes;
}

class DownloadTest : public ::testing::Test {
 protected:
  // The recorder and the log sink are attached only once the engine has started, so the tests that
  // count lines see none from the start-up.
  void SetUp() override {
    const std::size_t cap = ImageDownloader::kMaxImageBytes;
    // The handler keeps its own copies of the body and type, as it runs long after this call has
    // returned.
    auto serve = [this](const std::string& path, std::string body, const char* type) {
      server.server().Get(path, [body, type](const httplib::Request&, httplib::Response& res) {
        res.set_content(body, type);
      });
    };
    serve("/small.png", pngOf(100), "image/png");
    // Start of image, then a start-of-frame segment of 2 x 3 with three components.
    serve("/jpeg",
          std::string("\xFF\xD8\xFF\xC0\x00\x11\x08\x00\x03\x00\x02\x03", 12) +
              std::string(9, '\x01'),
          "image/jpeg");
    // One image of exactly the cap and one a single byte longer, to fix on which side the limit
    // itself falls.
    serve("/at-cap.png", pngOf(cap), "image/png");
    serve("/over-cap.png", pngOf(cap + 1), "image/png");
    serve("/page.html", "<html>an advert page</html>", "text/html");
    server.server().Get("/missing.png", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content(pngOf(100), "image/png");  // an image body does not make a 404 a download
    });
    server.start();
    engine = std::make_unique<Engine>(std::make_unique<HeadlessBackend>(), EngineConfig{});
    std::string error;
    ASSERT_TRUE(engine->start(&error)) << error;
    trace.attach(engine->trace());
    setLogSink([this](LogLevel, const std::string& m) { logged.push_back(m); });
  }
  // The engine goes first, while the trace and the log list it may still write to exist; left to
  // the members' order it would outlive both. The sink is then cleared because it holds a pointer
  // to this fixture.
  void TearDown() override {
    engine.reset();
    setLogSink({});
  }

  // Starts a download and runs the loop until it is delivered; time stands still meanwhile.
  DownloadResult download(const std::string& url) {
    std::vector<DownloadResult> delivered;
    engine->net().downloadImage(url, target().string(),
                                [&](const DownloadResult& r) { delivered.push_back(r); });
    EXPECT_TRUE(delivered.empty()) << "delivered before the loop ran";
    // A run of zero length still has to wait for the worker's result: the clock must read 0
    // afterwards and exactly one result must have come.
    engine->loop().runFor(0);
    EXPECT_EQ(engine->now(), 0);
    EXPECT_EQ(delivered.size(), 1u);
    // The expectation above does not stop the test, so an empty list must not be indexed; the
    // default result stands in.
    return delivered.empty() ? DownloadResult{} : delivered[0];
  }
  // The name has no extension, though both PNG and JPEG images are saved under it.
  fs::path target() const { return folder / "adfile"; }
  // Any partial file left beside the target.
  bool leftovers() const {
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().extension() == ".part") return true;
    return false;
  }

  // Declared first and so destroyed last, after everything that may still be talking to it.
  LocalServer server;
  testing::ScratchFolder scratch{"kiln-download"};
  // Initialised from `scratch`, so it has to stay below it.
  fs::path folder = scratch.path();
  std::unique_ptr<Engine> engine;
  TraceRecorder trace;
  std::vector<std::string> logged;
};

TEST_F(DownloadTest, AnImageIsSavedAndDeliveredOnTheLoop) {
  const std::size_t cap = ImageDownloader::kMaxImageBytes;
  struct Case {
    const char* path;
    std::size_t size;
  };
  // Each image replaces the one before. The sizes 100, 21 (12 + 9 bytes) and the cap all differ,
  // so a stale file or one with an old tail would show.
  for (const Case& c : {Case{"/small.png", 100}, Case{"/jpeg", 21}, Case{"/at-cap.png", cap}}) {
    DownloadResult r = download(server.url(c.path));
    EXPECT_TRUE(r.ok) << c.path << ": " << r.error;
    EXPECT_EQ(r.path, target().string());
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(fs::file_size(target()), c.size) << c.path;
    EXPECT_FALSE(leftovers());
  }
  EXPECT_TRUE(logged.empty());
  auto lines = trace.of("http");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].get("url").asText(), server.url("/small.png"));
  EXPECT_EQ(lines[0].get("status").asNumber(), 200);
}

// The file moved into place replaces what the drawing had decoded of the last one there; a
// failed download, which leaves the old file, leaves its picture too.
TEST_F(DownloadTest, AnImageMovedIntoPlaceIsForgottenByTheDrawingOnlyWhenItArrives) {
  std::vector<std::string> forgotten;
  // Starts from the services in force and swaps a single hook, so the others go on working.
  DisplayServices services = displayServices();
  services.forgetPicture = [&](const std::string& file) { forgotten.push_back(file); };
  setDisplayServices(services);
  EXPECT_TRUE(download(server.url("/small.png")).ok);
  EXPECT_EQ(forgotten, std::vector<std::string>{target().string()});
  EXPECT_FALSE(download(server.url("/missing.png")).ok);
  EXPECT_EQ(forgotten.size(), 1u);
}

TEST_F(DownloadTest, AFailedDownloadLeavesNoFileAndSaysWhy) {
  struct Case {
    std::string url;
    // A fragment to be found both in the result's error and in the one line logged. "onnect" lacks
    // its first letter so that either case of it matches.
    const char* why;
  };
  const Case cases[] = {
      {server.url("/page.html"), "not an image"},
      {server.url("/over-cap.png"), "larger than"},
      {server.url("/missing.png"), "404"},
      {"http://" + testing::closedPortHost() + "/x.png", "onnect"},
      {"file:///etc/hostname", "not an http or https address"},
  };
  for (const auto& c : cases) {
    logged.clear();
    DownloadResult r = download(c.url);
    EXPECT_FALSE(r.ok) << c.url;
    EXPECT_NE(r.error.find(c.why), std::string::npos) << c.url << ": " << r.error;
    EXPECT_FALSE(fs::exists(target())) << c.url;
    EXPECT_FALSE(leftovers()) << c.url;
    ASSERT_EQ(logged.size(), 1u) << c.url;
    EXPECT_NE(logged[0].find(c.why), std::string::npos) << logged[0];
  }
}

TEST_F(DownloadTest, AFailedDownloadKeepsTheImageAlreadyThere) {
  ASSERT_TRUE(download(server.url("/small.png")).ok);
  const std::string before = readFile(target());
  EXPECT_FALSE(download(server.url("/over-cap.png")).ok);
  EXPECT_EQ(readFile(target()), before);
}

TEST_F(DownloadTest, AFailedCreateOrMoveLeavesTheOldImageAndNoPartialFile) {
  ASSERT_TRUE(download(server.url("/small.png")).ok);
  const std::string before = readFile(target());
  struct Case {
    ReplaceStep step;
    const char* why;
  };
  for (const Case& c : {Case{ReplaceStep::Create, "cannot create a temporary file"},
                        Case{ReplaceStep::Rename, "cannot move the image into place"}}) {
    // Lives for one pass of the loop, so each case fails at its own step only.
    ReplaceFileFault fault(c.step);
    // A different image from the one in place, so that a replaced file would show in the
    // comparison below.
    DownloadResult r = download(server.url("/jpeg"));
    EXPECT_FALSE(r.ok) << c.why;
    EXPECT_NE(r.error.find(c.why), std::string::npos) << r.error;
    EXPECT_EQ(readFile(target()), before) << c.why;
    EXPECT_FALSE(leftovers()) << c.why;
  }
}

TEST_F(DownloadTest, PartialFilesOfAnotherProcessAreLeftAlone) {
  // Another instance downloading to the same target: its partial files, and a link that would
  // lead a writer with a guessable name into a file of someone else's, stay as they are.
  const fs::path victim = folder / "victim.txt";
  // The unnamed stream closes at the end of the statement, so the text is on disk before the link
  // is made.
  std::ofstream(victim) << "someone else's";
  fs::create_symlink(victim, target().string() + ".1.part");
  for (int n = 2; n <= 3; ++n)
    std::ofstream(target().string() + "." + std::to_string(n) + ".part") << "theirs";
  for (const char* path : {"/small.png", "/jpeg"}) {
    DownloadResult r = download(server.url(path));
    EXPECT_TRUE(r.ok) << path << ": " << r.error;
  }
  EXPECT_EQ(readFile(victim), "someone else's");
  EXPECT_TRUE(fs::is_symlink(target().string() + ".1.part"));
  for (int n = 2; n <= 3; ++n)
    EXPECT_EQ(readFile(target().string() + "." + std::to_string(n) + ".part"), "theirs");
  // Had the link itself been moved into place, the target would now be a link to the victim.
  EXPECT_FALSE(fs::is_symlink(target()));
  EXPECT_EQ(fs::file_size(target()), 21u);  // the JPEG, the last one
}

TEST_F(DownloadTest, AResultAfterTheDownloaderIsGoneIsDropped) {
  int delivered = 0;
  {
    // A downloader of the test's own, on the engine's loop: it can be destroyed between the start
    // of the work and the run of the loop, which the engine's cannot.
    ImageDownloader downloader(engine->loop(), engine->backend().platform());
    downloader.start(server.url("/small.png"), target().string(),
                     [&](const DownloadResult&) { ++delivered; });
  }  // joined here: the result is posted, but to no one
  engine->loop().runFor(0);
  EXPECT_EQ(delivered, 0);
  EXPECT_TRUE(fs::exists(target()));  // the work itself was done
}

}  // namespace
}  // namespace kiln
