/*
 * Keeps one cleaned string, wraps it into byte ranges and shows the last of those ranges in a
 * fixed set of text objects, one for each line that fits the height. An edit changes the string
 * first, then rewraps from a line near the end, and the redraw that follows fills the line texts,
 * the placeholder, the highlight and the caret. The ranges index into the string, so they are
 * stale between an edit and its rewrap. Selection is a single flag: either the whole text is
 * selected or nothing is.
 */
#include "kiln/widgets/text_box.h"

#include <algorithm>
#include <cmath>

#include "kiln/core/utf8.h"
#include "kiln/engine.h"

namespace kiln {
namespace {

// Well-formed UTF-8 with newlines as the only control characters.
std::string cleanText(std::string_view in) {
  std::string valid = validUtf8(in);
  std::string out;
  out.reserve(valid.size());
  for (std::size_t i = 0; i < valid.size(); ++i) {
    // Unsigned, so that the bytes of multi-byte characters, 0x80 and up, pass the range test
    // below; as a signed char they would be negative and be dropped.
    unsigned char c = static_cast<unsigned char>(valid[i]);
    if (c == '\r') {
      out += '\n';
      // A CR LF pair gives one newline, not two: "a\r\nb\tc" comes out as "a\nb c".
      if (i + 1 < valid.size() && valid[i + 1] == '\n') ++i;
    } else if (c == '\t') {
      out += ' ';
    } else if (c == '\n' || (c >= 0x20 && c != 0x7F)) {
      out += static_cast<char>(c);
    }
  }
  return out;
}

void placeTopLeft(DisplayObject& object, double x, double y) {
  object.setReferencePoint(ReferencePoint::TopLeft);
  object.setPosition(x, y);
}

}  // namespace

// Stores the definition only; the child shapes do not exist until build() runs, so boxes are made
// through create().
TextBox::TextBox(TextBoxDef def) : def_(std::move(def)) {}

std::shared_ptr<TextBox> TextBox::create(TextBoxDef def) {
  auto box = std::make_shared<TextBox>(std::move(def));
  box->build();
  std::weak_ptr<TextBox> weak = box;
  box->addEventListener("tap", [weak](TouchEvent&) {
    auto self = weak.lock();
    if (self && self->def_.editable) Engine::current().keyboard().setFocus(self);
    return true;
  });
  // A box takes the touches on it, as a native control does: nothing beneath sees them.
  box->addEventListener("touch", [](TouchEvent&) { return true; });
  return box;
}

// The order matters: makeLines() slips its texts in just under the last child, which must be the
// caret, and setText() needs the lines, hint and highlight to exist.
void TextBox::build() {
  setId(def_.id);
  background_ = std::make_shared<Rect>(def_.width, def_.height);
  placeTopLeft(*background_, 0, 0);
  insert(background_);
  selection_ = std::make_shared<Rect>(0, 0);
  selection_->setVisible(false);
  insert(selection_);
  caret_ = std::make_shared<Rect>(kCaretWidth, 0);
  caret_->setVisible(false);
  insert(caret_);
  setFill(def_.fill, def_.border);
  makeLines();
  setText(def_.text);
}

void TextBox::makeLines() {
  for (auto& line : shown_) line->removeSelf();
  shown_.clear();
  if (hint_) hint_->removeSelf();
  TextStyle style{.font = def_.font, .size = def_.size};
  hint_ = std::make_shared<Text>(def_.placeholder, style);
  hint_->setColour(def_.placeholderColour);
  placeTopLeft(*hint_, def_.padding, def_.padding);
  insertAt(numChildren() - 1, hint_);
  lineHeight_ = std::max(1.0, measuredText(style, "Ag").height);
  double room = def_.height - 2 * def_.padding;
  // At height 150 with padding 8 the room is 134, so a line height of 24 gives 5 lines. There is
  // at least one even in a box too low for it, which placeCaret() relies on when it takes the last
  // shown line.
  auto count = static_cast<std::size_t>(std::max(1.0, std::floor(room / lineHeight_)));
  for (std::size_t i = 0; i < count; ++i) {
    auto line = std::make_shared<Text>("", style);
    line->setColour(def_.textColour);
    placeTopLeft(*line, def_.padding, def_.padding + static_cast<double>(i) * lineHeight_);
    insertAt(numChildren() - 1, line);  // below the caret
    shown_.push_back(line);
  }
  caret_->setHeight(lineHeight_);
  caret_->setFill(def_.textColour);
}

double TextBox::measure(std::string_view text) const {
  return measuredText({.font = def_.font, .size = def_.size}, std::string(text)).width;
}

double TextBox::wrapWidth() const {
  // The caret stays inside the box after the widest line.
  return std::max(1.0, def_.width - 2 * def_.padding - kCaretWidth);
}

void TextBox::setText(std::string_view text) {
  std::string clean = cleanText(text);
  clean.resize(utf8PrefixWithin(clean, kMaxBytes));
  text_ = std::move(clean);
  selected_ = false;
  rewrap(0);
}

void TextBox::setPlaceholder(std::string placeholder) {
  def_.placeholder = std::move(placeholder);
  hint_->setText(def_.placeholder);
  show();
}

void TextBox::selectAll() {
  if (!def_.editable) return;
  selected_ = !text_.empty();
  showSelection();
}

// Clears the text but leaves the wrapped ranges as they were, so a caller that gets true must
// rewrap even if it then adds nothing.
bool TextBox::takeSelection() {
  if (!selected_) return false;
  selected_ = false;
  text_.clear();
  return true;
}

void TextBox::showSelection() {
  selection_->setVisible(selected_);
  if (!selected_) return;
  // One band behind every shown line, as wide as the widest of them.
  double width = 0;
  // Lines past the end of the text are left out, so the band covers just the slots in use. It
  // needs first_ to match the current lines.
  std::size_t used = std::min(shown_.size(), lines_.size() - first_);
  for (std::size_t i = 0; i < used; ++i) width = std::max(width, shown_[i]->width());
  selection_->setFill(def_.selectionColour);
  // A selected text of newlines alone has no width; the caret's width keeps its band visible.
  selection_->setWidth(std::max(width, kCaretWidth));
  selection_->setHeight(static_cast<double>(std::max<std::size_t>(used, 1)) * lineHeight_);
  placeTopLeft(*selection_, def_.padding, def_.padding);
}

void TextBox::setEditable(bool editable) {
  def_.editable = editable;
  if (!editable && Engine::exists()) Engine::current().keyboard().release(this);
}

void TextBox::setFont(std::string font, double size) {
  def_.font = std::move(font);
  def_.size = size;
  // The new font changes the line height and so the number of slots. The fresh texts stay empty
  // until the rewrap fills them.
  makeLines();
  rewrap(0);
}

void TextBox::setTextColour(Colour c) {
  def_.textColour = c;
  for (auto& line : shown_) line->setColour(c);
  caret_->setFill(c);
}

void TextBox::setFill(Colour fill, Colour border) {
  def_.fill = fill;
  def_.border = border;
  background_->setFill(fill);
  background_->setStroke(border, def_.borderWidth);
}

std::vector<std::string> TextBox::lines() const {
  std::vector<std::string> out;
  for (const auto& l : lines_) out.push_back(text_.substr(l.begin, l.end - l.begin));
  return out;
}

void TextBox::rewrap(std::size_t fromLine) {
  fromLine = std::min(fromLine, lines_.size());
  std::size_t from = fromLine < lines_.size() ? lines_[fromLine].begin : 0;
  if (fromLine == lines_.size()) fromLine = 0;
  lines_.resize(fromLine);
  auto more = wrapText(
      text_, wrapWidth(), [this](std::string_view t) { return measure(t); }, from);
  lines_.insert(lines_.end(), more.begin(), more.end());
  show();
}

void TextBox::show() {
  // The caret is on the last line: the lines above what the height holds scroll away.
  first_ = lines_.size() > shown_.size() ? lines_.size() - shown_.size() : 0;
  for (std::size_t i = 0; i < shown_.size(); ++i) {
    std::size_t at = first_ + i;
    std::string line;
    if (at < lines_.size())
      line = text_.substr(lines_[at].begin, lines_[at].end - lines_[at].begin);
    if (shown_[i]->text() != line) shown_[i]->setText(std::move(line));
  }
  hint_->setVisible(text_.empty() && !def_.placeholder.empty());
  // The highlight and caret come last because they measure the texts set above and use the new
  // first_.
  showSelection();
  placeCaret();
}

void TextBox::placeCaret() {
  std::size_t last = lines_.empty() ? 0 : lines_.size() - 1;
  const Text& line = *shown_[std::min(last - first_, shown_.size() - 1)];
  double x = def_.padding + line.width();
  // Spaces at the end of a paragraph are kept and can run past the wrap width, so the caret is
  // held at the right padding: at most x = 290 for width 300, padding 8 and a caret of 2.
  x = std::min(x, std::max(def_.padding, def_.width - def_.padding - kCaretWidth));
  placeTopLeft(*caret_, x, line.y());
  caret_->setVisible(focused_ && def_.editable);
}

bool TextBox::append(std::string_view utf8) {
  std::string clean = cleanText(utf8);
  // Sizes are unsigned; the inner min keeps the subtraction from wrapping round. With 9,990 bytes
  // held, room is 10.
  std::size_t room = kMaxBytes - std::min(kMaxBytes, text_.size());
  clean.resize(utf8PrefixWithin(clean, room));
  if (clean.empty()) return false;
  text_ += clean;
  return true;
}

void TextBox::typeText(std::string_view utf8) {
  if (!def_.editable) return;
  // Greedy wrapping keeps every line before the last but one: only those two can change.
  std::size_t keep = lines_.size() >= 2 ? lines_.size() - 2 : 0;
  if (takeSelection()) {
    append(utf8);
    // Runs whatever append() returned, since the old text is already gone.
    rewrap(0);
  } else if (append(utf8)) {
    rewrap(keep);
  }
}

void TextBox::editKey(EditKey key) {
  if (!def_.editable) return;
  // Deleting can shorten the last word until it fits on the line above, so Backspace also redoes
  // the last two lines.
  std::size_t keep = lines_.size() >= 2 ? lines_.size() - 2 : 0;
  if (key == EditKey::SelectAll) {
    selectAll();
  } else if (takeSelection()) {
    // The selection goes whole: Return puts a new line in its place, Backspace nothing.
    if (key == EditKey::Return) append("\n");
    rewrap(0);
  } else if (key == EditKey::Return) {
    if (append("\n")) rewrap(keep);
  } else if (key == EditKey::Backspace && !text_.empty()) {
    // One character, however many bytes it takes.
    text_.resize(utf8LastCharStart(text_));
    rewrap(keep);
  }
}

bool TextBox::canHoldFocus() const {
  if (isRemoved() || !Engine::exists()) return false;
  // Climbs to the topmost ancestor: a box in a group that is not attached under the stage's layers
  // cannot take the focus.
  const DisplayObject* top = this;
  for (auto p = parent(); p; p = p->parent()) top = p.get();
  return top == &Engine::current().stage().layers();
}

void TextBox::focusChanged(bool focused) {
  focused_ = focused;
  if (!focused && selected_) {
    selected_ = false;
    showSelection();
  }
  placeCaret();
}

void TextBox::markRemoved() {
  Group::markRemoved();
  // The check lets a box be removed when no engine exists any more.
  if (Engine::exists()) Engine::current().keyboard().release(this);
}

}  // namespace kiln
