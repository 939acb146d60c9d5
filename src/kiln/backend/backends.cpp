/*
 * Builds the backend asked for by name, or gives null with a reason, and turns a stop signal's
 * number into text.
 */
#include "kiln/backend/backends.h"

#include <csignal>

#include "kiln/backend/headless/headless_backend.h"
#include "kiln/backend/sdl/sdl_factory.h"

namespace kiln {

std::unique_ptr<Backend> makeBackend(const BackendChoice& choice, std::string* error) {
  if (choice.name == "headless") {
    // An empty clock name means the default: "" and "virtual" both build the backend, while any
    // other, such as "real", is refused.
    if (choice.clock.empty() || choice.clock == "virtual")
      return std::make_unique<HeadlessBackend>(choice.landscape);
    if (error) *error = "the headless backend runs on the virtual clock only";
    return nullptr;
  }
  if (choice.name == "sdl") return makeSdlBackend(choice, error);
  if (error) *error = "no backend named '" + choice.name + "'; use sdl or headless";
  return nullptr;
}

const char* stopSignalName(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
  }
  return "a signal";
}

}  // namespace kiln
