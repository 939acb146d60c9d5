// A program that links the SDL backend but does not answer the GL probe (this test's main is
// GoogleTest's): nothing of the probe runs in it, and it never starts itself as one.
#include <gtest/gtest.h>

#include "kiln/backend/sdl/gl_probe.h"
#include "kiln/backend/sdl/launcher.h"

namespace kiln {
namespace {

TEST(GlProbeProgram, StartedAsTheProbeItRunsItsOwnMain) {
  std::string output, error;
  ASSERT_TRUE(runForOutput({"/proc/self/exe", "--gtest_list_tests"},
                           {"KILN_GL_PROBE=1", "SDL_VIDEODRIVER=offscreen"}, 30000, &output,
                           &error))
      << error;
  EXPECT_NE(output.find("StartedAsTheProbeItRunsItsOwnMain"), std::string::npos) << output;
  EXPECT_EQ(output.find("renderer "), std::string::npos) << output;
  EXPECT_NE(output.rfind("none", 0), 0u) << output;
}

TEST(GlProbeProgram, ItIsNeverStartedAsTheProbe) {
  std::string error;
  EXPECT_FALSE(glRendererNameInChild("offscreen", &error));
  EXPECT_NE(error.find("does not answer the GL probe"), std::string::npos) << error;
  error.clear();
  EXPECT_FALSE(keepGlRendererNameFromChild("offscreen", "/nonexistent/answers.txt", &error));
  EXPECT_NE(error.find("does not answer the GL probe"), std::string::npos) << error;
}

}  // namespace
}  // namespace kiln
