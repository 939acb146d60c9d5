// The GL driver's name: asked in a child process, and kept per video driver in a file that is
// read as outside input.
#include "kiln/backend/sdl/gl_probe.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "kiln/backend/sdl/launcher.h"
#include "kiln/platform/files.h"

namespace kiln {
namespace {

namespace fs = std::filesystem;

struct GlAnswerFile : ::testing::Test {
  void SetUp() override {
    dir = fs::temp_directory_path() / ("kiln-gl-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    file = (dir / "answers.txt").string();
  }
  void TearDown() override { fs::remove_all(dir); }
  void put(const std::string& text) { std::ofstream(file) << text; }
  fs::path dir;
  std::string file;
};

TEST_F(GlAnswerFile, EachDriverKeepsItsOwnAnswer) {
  std::string error;
  EXPECT_FALSE(readGlAnswer(file, "x11")) << "no file yet";
  ASSERT_TRUE(writeGlAnswer(file, "x11", {"llvmpipe (LLVM 15)", 100}, &error)) << error;
  ASSERT_TRUE(writeGlAnswer(file, "offscreen", {"", 200}, &error)) << error;
  ASSERT_TRUE(writeGlAnswer(file, "x11", {"Radeon", 300}, &error)) << error;
  auto x11 = readGlAnswer(file, "x11");
  ASSERT_TRUE(x11);
  EXPECT_EQ(x11->renderer, "Radeon");
  EXPECT_EQ(x11->asked, 300);
  auto offscreen = readGlAnswer(file, "offscreen");
  ASSERT_TRUE(offscreen);
  EXPECT_EQ(offscreen->renderer, "") << "no GL context: kept as such";
  EXPECT_FALSE(readGlAnswer(file, "wayland"));
}

TEST_F(GlAnswerFile, AFileThatIsNotOursIsNoAnswer) {
  const char* bad[] = {
      "x11 100 llvmpipe\n",              // no tabs
      "x11\t\tllvmpipe\n",               // no time
      "x11\t12a\tllvmpipe\n",            // not a number
      "x11\t1234567890123\tllvmpipe\n",  // too long a number
      "x11\t100\tllvm\x01pipe\n",        // not printable
      "\t100\tllvmpipe\n",               // no driver
  };
  for (const char* text : bad) {
    put(text);
    EXPECT_FALSE(readGlAnswer(file, "x11")) << text;
  }
  put("x11\t100\t" + std::string(200, 'a') + "\n");
  EXPECT_TRUE(readGlAnswer(file, "x11")) << "the longest name kept";
  put("x11\t100\t" + std::string(201, 'a') + "\n");
  EXPECT_FALSE(readGlAnswer(file, "x11")) << "one longer";
  std::string error;
  ASSERT_TRUE(writeGlAnswer(file, "x11", {"llvmpipe", 5}, &error)) << error;
  EXPECT_EQ(readGlAnswer(file, "x11")->renderer, "llvmpipe") << "a bad file is written anew";
  EXPECT_FALSE(writeGlAnswer(file, "x11", {"line\nbreak", 5}, &error));
  EXPECT_FALSE(writeGlAnswer(file, "x\t11", {"llvmpipe", 5}, &error));
}

TEST_F(GlAnswerFile, AFailedWriteLeavesTheOldAnswer) {
  std::string error;
  ASSERT_TRUE(writeGlAnswer(file, "x11", {"llvmpipe", 1}, &error)) << error;
  // The new answer is written beside the file first: a write that fails there, or a rename
  // that does, leaves the old answer and nothing beside it.
  for (ReplaceStep step : {ReplaceStep::Create, ReplaceStep::Write, ReplaceStep::Rename}) {
    ReplaceFileFault fault(step);
    error.clear();
    EXPECT_FALSE(writeGlAnswer(file, "x11", {"Radeon", 2}, &error));
    EXPECT_NE(error.find("cannot"), std::string::npos) << error;
  }
  EXPECT_EQ(readGlAnswer(file, "x11")->renderer, "llvmpipe");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(GlAnswerFile, TheAnswerIsWrittenThroughNoLinkPlacedBesideIt) {
  // Links where a writer with a fixed temporary name would write: another file of the user's
  // must not be truncated through them.
  const fs::path victim = dir / "victim.txt";
  std::ofstream(victim) << "someone else's\n";
  fs::create_symlink(victim, file + ".partial");
  fs::create_symlink(victim, file + ".tmp");
  std::string error;
  ASSERT_TRUE(writeGlAnswer(file, "x11", {"llvmpipe", 1}, &error)) << error;
  EXPECT_EQ(readGlAnswer(file, "x11")->renderer, "llvmpipe");
  std::ifstream in(victim);
  std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, "someone else's\n");
  EXPECT_FALSE(fs::is_symlink(file)) << "the answer is a file of its own";
}

TEST(GlProbe, TheChildAnswersWithTheDriversName) {
  // This test program, started again, answers before its main(): offscreen, GL is Mesa's
  // here or there is none.
  std::string error;
  auto name = glRendererNameInChild("offscreen", &error);
  ASSERT_TRUE(name) << error;
  EXPECT_EQ(name->find('\n'), std::string::npos);
  if (!name->empty()) std::printf("GL here: %s\n", name->c_str());
  auto none = glRendererNameInChild("no-such-video-driver", &error);
  ASSERT_TRUE(none) << error;
  EXPECT_EQ(*none, "") << "a video driver SDL does not have: no GL";
}

TEST_F(GlAnswerFile, TheChildKeepsItsAnswerBesideTheOthers) {
  // What keepGlRendererNameFromChild() starts, waited for here.
  std::string error, output;
  ASSERT_TRUE(writeGlAnswer(file, "x11", {"Radeon", 7}, &error)) << error;
  ASSERT_TRUE(
      runForOutput({"/proc/self/exe"},
                   {"KILN_GL_PROBE=1", "SDL_VIDEODRIVER=offscreen", "KILN_GL_PROBE_FILE=" + file},
                   30000, &output, &error))
      << error;
  auto offscreen = readGlAnswer(file, "offscreen");
  ASSERT_TRUE(offscreen);
  EXPECT_EQ(offscreen->renderer, glRendererNameInChild("offscreen", &error).value_or("?"));
  EXPECT_GT(offscreen->asked, 7);
  EXPECT_EQ(readGlAnswer(file, "x11")->renderer, "Radeon");
}

TEST(GlProbe, SoftwareRasterisersAreKnownInAnyCase) {
  EXPECT_TRUE(isSoftwareRasteriser("llvmpipe (LLVM 15.0.6, 256 bits)"));
  EXPECT_TRUE(isSoftwareRasteriser("Mesa SoftPipe"));
  EXPECT_TRUE(isSoftwareRasteriser("SWRAST"));
  EXPECT_FALSE(isSoftwareRasteriser("AMD Radeon RX 6600"));
}

}  // namespace
}  // namespace kiln

// The tests above start this program again as the probe: it answers from its main().
int main(int argc, char** argv) {
  kiln::answerGlProbeIfAsked();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
