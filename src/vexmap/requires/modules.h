// The module list: everything the app loads, in its fixed order, once per run (the state of
// every module lives in the run's RunState: a new one starts them all afresh).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vexmap {

// The --set overrides of the build configuration, kept for AppGlobals (set before loading).
void setConfigOverrides(std::vector<std::pair<std::string, std::string>> overrides);

// Makes AppGlobals, loads every module (scene modules register their scenes), initialises the
// analytics wrapper, then loads the data and fonts. Runs once; later calls do nothing.
void loadEverything();
// Sets the class values that made objects copy (after loading, before any such object exists).
void setClassValues();

// Registers the headings' lettering "chrome" with the text effects (a step of loading; tests
// that build popups or headings without the rest use it alone).
void registerChrome();

bool everythingLoaded();

}  // namespace vexmap
