// vexmap: a parody in-car navigator that nags.
#include <cstdio>
#include <string>
#include <vector>

#include "kiln/backend/sdl/gl_probe.h"
#include "vexmap/command_line.h"
#include "vexmap/run.h"

int main(int argc, char** argv) {
  // The renderer "auto" starts this program again to ask the GL driver what it is.
  kiln::answerGlProbeIfAsked();
  std::vector<std::string> args(argv + 1, argv + argc);
  auto parsed = vexmap::parseCommandLine(args);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "vexmap: %s\n\n%s", parsed.error.c_str(), vexmap::usage().c_str());
    return 2;
  }
  if (parsed.options.help) {
    std::fputs(vexmap::usage().c_str(), stdout);
    return 0;
  }
  if (parsed.options.version) {
    std::puts("vexmap " VEXMAP_VERSION);
    return 0;
  }
  return vexmap::run(parsed.options, argv[0]);
}
