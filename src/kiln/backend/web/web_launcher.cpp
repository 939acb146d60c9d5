// The launcher in a browser: a page starts no programs, and an address opens in a new tab of
// the browser itself. Only http and https addresses are opened, as on the desktop.
#include <emscripten.h>

#include "kiln/backend/sdl/launcher.h"
#include "kiln/device/device.h"

namespace kiln {
namespace {

bool noPrograms(const std::vector<std::string>& argv, std::string* error) {
  if (error)
    *error = "cannot start " + (argv.empty() ? std::string("a program") : argv[0]) +
             ": a browser page starts no programs";
  return false;
}

}  // namespace

bool spawnProgram(const std::vector<std::string>& argv, bool, std::string* error) {
  return noPrograms(argv, error);
}

bool runForOutput(const std::vector<std::string>& argv, const std::vector<std::string>&, int,
                  std::string*, std::string* error) {
  return noPrograms(argv, error);
}

bool spawnDetached(const std::vector<std::string>& argv, const std::vector<std::string>&,
                   std::string* error) {
  return noPrograms(argv, error);
}

bool openInBrowser(const std::string& url, std::string* error) {
  if (!isOpenableUrl(url)) {
    if (error) *error = "only http and https addresses are opened";
    return false;
  }
  // The address reaches the page as a string, never as script text, and the new tab gets no
  // handle back to this one (so window.open answers nothing to check).
  EM_ASM({ window.open(UTF8ToString($0), "_blank", "noopener"); }, url.c_str());
  return true;
}

}  // namespace kiln
