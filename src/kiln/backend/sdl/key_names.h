// What a key press means to the app: a key name, or a turn of the device.
#pragma once

#include <SDL.h>

#include <string>

namespace kiln {

struct KeyAction {
  enum Kind { None, Key, TurnAnticlockwise, TurnClockwise } kind = None;
  std::string name;  // for Key: "back", "menu", or the key's own name in lower case
};

// Escape (and Backspace outside text entry) is "back"; F1, Menu and Application are "menu";
// Ctrl+Left and Ctrl+Right turn the device; other keys go by their name.
KeyAction keyAction(SDL_Keycode key, Uint16 modifiers, bool textEntryActive);

}  // namespace kiln
