/*
 * Turns a key press into one action: Ctrl combinations are tested first, then keys with a fixed
 * meaning, and the rest fall through to SDL's name for the key.
 */
#include "kiln/backend/sdl/key_names.h"

#include <cctype>

namespace kiln {

KeyAction keyAction(SDL_Keycode key, Uint16 modifiers, bool textEntryActive) {
  bool ctrl = (modifiers & KMOD_CTRL) != 0;
  // Comes before the switch, whose arrow cases ignore modifiers and would make Ctrl+Left a tilt.
  if (ctrl && key == SDLK_LEFT) return {KeyAction::TurnAnticlockwise, ""};
  if (ctrl && key == SDLK_RIGHT) return {KeyAction::TurnClockwise, ""};
  if (ctrl && (key == SDLK_0 || key == SDLK_KP_0)) return {KeyAction::Upright, ""};
  switch (key) {
    case SDLK_LEFT: return {KeyAction::TiltLeft, ""};
    case SDLK_RIGHT: return {KeyAction::TiltRight, ""};
    case SDLK_UP: return {KeyAction::TiltUp, ""};
    case SDLK_DOWN: return {KeyAction::TiltDown, ""};
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: return {KeyAction::Key, "back"};
    case SDLK_BACKSPACE:
      // During text entry the press goes on to the lookup and arrives as "backspace".
      if (!textEntryActive) return {KeyAction::Key, "back"};
      break;
    case SDLK_F1:
    case SDLK_MENU:
    case SDLK_APPLICATION: return {KeyAction::Key, "menu"};
    default: break;
  }
  std::string name = SDL_GetKeyName(key);
  // A key without a name gives kind None.
  if (name.empty()) return {};
  for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return {KeyAction::Key, name};
}

}  // namespace kiln
