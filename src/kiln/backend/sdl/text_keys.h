// The keys that edit the focused text box rather than reach the app: Backspace, Return (and
// the keypad's Enter), Ctrl+A, select-all, and Ctrl+V, the clipboard's paste.
#pragma once

#include <SDL.h>

namespace kiln {

enum class TextKey { None, Backspace, Return, SelectAll, Paste };

TextKey textKey(SDL_Keycode key, Uint16 modifiers);

}  // namespace kiln
