// The keyboard focus: at most one text field at a time takes what is typed.
//
// While a field holds the focus the backend's text input is on (a phone shows its keyboard, a
// desktop delivers composed text); when the focus is cleared, or the field leaves the display,
// it is turned off. Typed text and the editing keys (Backspace, Return, select-all; a paste arrives
// as typed text) go to the focused field alone and never reach the app's key listeners: while a
// field has the focus Backspace is not the back key. The back key itself (Escape on a desktop)
// and the menu key are not editing keys: they reach the app's key listeners as always, focus or
// not, and leave the focus where it is, so that a screen holding a text box is still left with
// the back key (and drops the focus by taking its box away). Other keys reach the app as before.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

namespace kiln {

enum class EditKey { Backspace, Return, SelectAll };

// What can hold the keyboard focus.
class TextField {
 public:
  virtual ~TextField() = default;
  virtual void typeText(std::string_view utf8) = 0;
  virtual void editKey(EditKey key) = 0;
  // False once the field has left the display: a stale focus is then dropped.
  virtual bool canHoldFocus() const = 0;
  // Told when the field gains or loses the focus (to show or hide its caret).
  virtual void focusChanged(bool focused) { (void)focused; }
};

class Keyboard {
 public:
  // `textInput(true)` turns the backend's text input on, `textInput(false)` off.
  explicit Keyboard(std::function<void(bool on)> textInput) : textInput_(std::move(textInput)) {}

  // Gives the focus to `field` (null clears it); the field that had it is told it lost it.
  void setFocus(const std::shared_ptr<TextField>& field);
  void clearFocus() { setFocus(nullptr); }
  // Clears the focus if `field` holds it.
  void release(const TextField* field);
  // The field holding the focus, or null (a field that has left the display drops it here).
  std::shared_ptr<TextField> focus();
  bool textInputActive() const { return textInputOn_; }

  // Deliver to the focused field; false when no field has the focus.
  bool typeText(std::string_view utf8);
  bool editKey(EditKey key);

 private:
  void setTextInput(bool on);

  std::function<void(bool)> textInput_;
  std::weak_ptr<TextField> focus_;
  bool textInputOn_ = false;
};

}  // namespace kiln
