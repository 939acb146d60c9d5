/*
 * Keeps a weak hold on one focused field and switches the backend's text input to match. Typed
 * text and editing keys find their field through focus(), which first drops one that has expired
 * or left the display, so a stale field gets nothing.
 */
#include "kiln/device/keyboard.h"

namespace kiln {

void Keyboard::setFocus(const std::shared_ptr<TextField>& field) {
  auto old = focus_.lock();
  if (field && !field->canHoldFocus()) return;
  if (old == field) return;
  // The new focus is stored before either field is told, so a callback that looks it up sees the
  // new holder.
  focus_ = field;
  if (old) old->focusChanged(false);
  setTextInput(field != nullptr);
  if (field) field->focusChanged(true);
}

void Keyboard::release(const TextField* field) {
  auto held = focus_.lock();
  // An expired focus is released too: its field is gone.
  if (held.get() == field || !held) {
    focus_.reset();
    if (held) held->focusChanged(false);
    setTextInput(false);
  }
}

std::shared_ptr<TextField> Keyboard::focus() {
  auto held = focus_.lock();
  if (held && held->canHoldFocus()) return held;
  if (held || textInputOn_) release(held.get());
  return nullptr;
}

bool Keyboard::typeText(std::string_view utf8) {
  auto field = focus();
  if (!field) return false;
  field->typeText(utf8);
  return true;
}

bool Keyboard::editKey(EditKey key) {
  auto field = focus();
  if (!field) return false;
  field->editKey(key);
  return true;
}

void Keyboard::setTextInput(bool on) {
  if (on == textInputOn_) return;
  textInputOn_ = on;
  if (textInput_) textInput_(on);
}

}  // namespace kiln
