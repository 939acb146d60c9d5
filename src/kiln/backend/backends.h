// Picks a backend by name at start.
#pragma once

#include <memory>
#include <string>

#include "kiln/backend/backend.h"

namespace kiln {

struct BackendChoice {
  std::string name = "sdl";  // "sdl" or "headless"
  bool offscreen = false;    // sdl: render to a surface, no window
  // sdl: "gl", "software", or "auto": GL where its driver is hardware, else software.
  std::string renderer = "auto";
  int width = 480, height = 800;  // device screen, portrait
  bool landscape = false;         // start turned
  // "real" or "virtual"; empty for the backend's own: virtual headless, real on sdl. sdl runs on
  // the virtual clock only offscreen (a window is watched in real time), headless only on it.
  // (Given an initialiser so that designated initialisers may leave it out without a warning.)
  std::string clock = "";
};

// Null, with a plain message, when the backend cannot be made here.
std::unique_ptr<Backend> makeBackend(const BackendChoice& choice, std::string* error);

// The name of a signal that Backend::stopSignal answers ("SIGINT", "SIGTERM"), or "a signal".
const char* stopSignalName(int signal);

}  // namespace kiln
