// What a key press means to the app: a key name, or a turn of the device.
#pragma once

#include <SDL.h>

#include <string>

namespace kiln {

struct KeyAction {
  enum Kind {
    None,
    Key,
    TurnAnticlockwise,
    TurnClockwise,
    TiltLeft,   // the device's left side goes down
    TiltRight,  // its right side goes down
    TiltUp,     // its top goes away from the user
    TiltDown,   // its top comes towards the user
    Upright,    // back to portrait, held upright and level
  } kind = None;
  std::string name;  // for Key: "back", "menu", or the key's own name in lower case
};

// Escape (and Backspace outside text entry) is "back"; F1, Menu and Application are "menu";
// Ctrl+Left and Ctrl+Right turn the device, the arrow keys tilt it and Ctrl+0 lays it back
// upright; other keys go by their name.
KeyAction keyAction(SDL_Keycode key, Uint16 modifiers, bool textEntryActive);

}  // namespace kiln
