// The app on top of the engine: its start-up and what it adds to scripts.
#pragma once

#include <string>

#include "kiln/script/script.h"
#include "vexmap/command_line.h"

namespace kiln {
class Engine;
}

namespace vexmap {

// Runs the entry sequence on a started engine. False, with the message, when start-up fails.
// With options.seed the random draws start from it (and the log names it); without, they go on
// from where they are.
bool startApp(kiln::Engine& engine, const Options& options, std::string* error);

// Keeps the engine's messages from here on (its start: the video driver, the renderer) until
// startApp writes them to the debug log, which is not up before. Where the start fails instead,
// releaseEngineMessages() writes them to standard error, as they would have gone.
void holdEngineMessages();
void releaseEngineMessages();

// The app's part of the script commands (the scene shown).
kiln::ScriptHooks scriptHooks();

}  // namespace vexmap
