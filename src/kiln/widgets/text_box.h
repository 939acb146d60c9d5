// A multi-line text box that the keyboard edits: a background, the text wrapped within its
// width (at spaces; a word longer than the width is broken) and a caret at the end of the text,
// drawn from the display's own shapes and texts so that every backend shows it. Lines that do
// not fit its height scroll away at the top, so that the caret's line is always shown.
//
// A tap on an editable box gives it the keyboard focus (see kiln/device/keyboard.h); the caret
// shows while it has it. Taking the box out of the display drops the focus. Typed and pasted
// text is outside input: bytes that are not well-formed UTF-8 and control characters are
// dropped (a tab becomes a space, a carriage return a newline), and the text stops growing at
// kMaxBytes.
//
// A box may hold a placeholder: a prompt drawn greyed on its first line while the text is
// empty, never part of `text()`, gone with the first typed character and back once everything
// is deleted. Select-all (Ctrl+A) selects the whole text, drawn highlighted: the next typed
// character or Return replaces it, Backspace deletes it; setting the text or losing the focus
// drops the selection.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kiln/device/keyboard.h"
#include "kiln/display/group.h"
#include "kiln/display/shapes.h"
#include "kiln/display/text.h"
#include "kiln/widgets/text_wrap.h"

namespace kiln {

struct TextBoxDef {
  double width = 300;
  double height = 150;
  std::string text;
  std::string placeholder;  // shown greyed while the text is empty
  bool editable = true;
  std::string font;  // "": the system font
  double size = 20;
  double padding = 8;  // between the border and the text
  Colour textColour = Colour::rgb255(0, 0, 0);
  Colour placeholderColour = Colour::rgb255(150, 150, 150);
  Colour selectionColour = Colour::rgb255(160, 200, 255);
  Colour fill = Colour::rgb255(255, 255, 255);
  Colour border = Colour::rgb255(120, 120, 120);
  double borderWidth = 2;
  std::string id;  // automation id
};

inline TextBoxDef defaultTextBoxDef() {
  return {};
}

class TextBox : public Group, public TextField {
 public:
  static constexpr std::size_t kMaxBytes = 10'000;
  static constexpr double kCaretWidth = 2;

  // Made with its top-left corner at (0, 0).
  static std::shared_ptr<TextBox> create(TextBoxDef def);
  explicit TextBox(TextBoxDef def);

  const std::string& text() const { return text_; }
  // Cleaned and capped as typed text is; the caret goes to the end.
  void setText(std::string_view text);
  // A box made read-only gives up the focus.
  void setEditable(bool editable);
  void setFont(std::string font, double size);
  void setTextColour(Colour c);
  void setFill(Colour fill, Colour border);
  bool hasFocus() const { return focused_; }
  void setPlaceholder(std::string placeholder);
  const std::string& placeholder() const { return def_.placeholder; }
  // The greyed prompt: shown while the text is empty and a placeholder is set.
  const Text& placeholderText() const { return *hint_; }
  // Selects the whole text (nothing when it is empty), as Ctrl+A does.
  void selectAll();
  bool allSelected() const { return selected_; }
  // The highlight behind the selected text; hidden while nothing is selected.
  const Rect& selection() const { return *selection_; }

  // Every wrapped line, the first one shown, and how many lines the height shows.
  std::vector<std::string> lines() const;
  std::size_t firstShownLine() const { return first_; }
  std::size_t shownLineCount() const { return shown_.size(); }
  const Text& shownLine(std::size_t i) const { return *shown_.at(i); }
  const Rect& caret() const { return *caret_; }
  const Rect& background() const { return *background_; }

  void typeText(std::string_view utf8) override;
  void editKey(EditKey key) override;
  bool canHoldFocus() const override;
  void focusChanged(bool focused) override;

 protected:
  void markRemoved() override;

 private:
  void build();
  void makeLines();
  double measure(std::string_view text) const;
  double wrapWidth() const;
  // Wraps again from line `fromLine` on (the lines before it stay as they are), then shows.
  void rewrap(std::size_t fromLine);
  void show();
  void placeCaret();
  void showSelection();
  // Drops a selected text before an edit replaces it; true when there was one.
  bool takeSelection();
  // Appends cleaned, capped text; false when nothing was added.
  bool append(std::string_view utf8);

  TextBoxDef def_;
  std::string text_;
  std::vector<WrappedLine> lines_;
  std::size_t first_ = 0;
  double lineHeight_ = 0;
  bool focused_ = false;
  bool selected_ = false;
  std::shared_ptr<Rect> background_;
  std::shared_ptr<Rect> selection_;
  std::shared_ptr<Text> hint_;
  std::vector<std::shared_ptr<Text>> shown_;
  std::shared_ptr<Rect> caret_;
};

}  // namespace kiln
