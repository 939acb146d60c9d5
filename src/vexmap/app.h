// The app on top of the engine: its start-up and what it adds to scripts.
#pragma once

#include <string>

#include "kiln/engine.h"
#include "kiln/script/script.h"
#include "vexmap/command_line.h"

namespace vexmap {

// Runs the entry sequence on a started engine. False, with the message, when start-up fails.
bool startApp(kiln::Engine& engine, const Options& options, std::string* error);

// The app's part of the script commands (the scene shown).
kiln::ScriptHooks scriptHooks();

}  // namespace vexmap
