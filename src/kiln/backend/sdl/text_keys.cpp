/*
 * Sorts a key press into an editing action; without Ctrl, a and v give None.
 */
#include "kiln/backend/sdl/text_keys.h"

namespace kiln {

TextKey textKey(SDL_Keycode key, Uint16 modifiers) {
  // KMOD_CTRL holds both Ctrl bits, so either side counts.
  bool ctrl = (modifiers & KMOD_CTRL) != 0;
  switch (key) {
    case SDLK_BACKSPACE: return TextKey::Backspace;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return TextKey::Return;
    case SDLK_a: return ctrl ? TextKey::SelectAll : TextKey::None;
    case SDLK_v: return ctrl ? TextKey::Paste : TextKey::None;
    default: return TextKey::None;
  }
}

}  // namespace kiln
