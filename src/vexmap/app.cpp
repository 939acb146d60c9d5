#include "vexmap/app.h"

namespace vexmap {

bool startApp(kiln::Engine&, const Options&, std::string*) {
  return true;
}

kiln::ScriptHooks scriptHooks() {
  return {};
}

}  // namespace vexmap
