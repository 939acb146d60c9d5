/*
 * Lays out text by measuring: it tries the whole text as one line and, if that is too wide,
 * refills the emptied line piece by piece, opening a new one when a piece no longer fits. Lines
 * become children of the group in reading order, and a last pass over the children positions them.
 * Font, size, colour and limits are fields that must be set before setText runs.
 */
#include "vexmap/widget/cMultiLineText.h"

#include "vexmap/lib/cClass.h"
#include "vexmap/lib/cDebug.h"
#include "vexmap/lib/utility.h"

namespace vexmap {
namespace {

kiln::ReferencePoint anchorFor(int align) {
  if (align == cMultiLineText::alignMode::middle) return kiln::ReferencePoint::Center;
  if (align == cMultiLineText::alignMode::right) return kiln::ReferencePoint::TopRight;
  return kiln::ReferencePoint::TopLeft;  // any other code counts as left
}

}  // namespace

std::shared_ptr<cMultiLineText> cMultiLineText::create(const std::optional<Props>& props) {
  if (!props) cDebug::throw_("multiline text must have some properties");
  if (!props->text) cDebug::throw_("multiline text: text mandatory");
  if (!props->maxWidth) cDebug::throw_("multiline text: maxWidth mandatory");
  cDebug::print(DEBUG__DEBUG, "cMultiLineText: setting text ", *props->text);

  auto widget = cClass::createGroupInstance<cMultiLineText>();
  if (utility::isValidFont(props->font)) {
    widget->font = *props->font;
  } else {
    widget->font = defaultFont;
    cDebug::print(DEBUG__WARN, "cMultiLineText: setting default font:", widget->font);
  }
  if (props->fontsize) {
    widget->fontsize = *props->fontsize;
  } else {
    widget->fontsize = defaultFontSize;
    cDebug::print(DEBUG__WARN, "cMultiLineText: setting default fontsize: ", widget->fontsize);
  }
  widget->align = props->align.value_or(defaultAlign);
  widget->maxWidth = *props->maxWidth;
  widget->maxHeight = props->maxHeight;
  widget->textColour = props->colour;
  widget->setText(*props->text);
  return widget;
}

void cMultiLineText::setText(const std::string& newText) {
  utility::removeChildren(std::static_pointer_cast<kiln::Group>(shared_from_this()));
  text = newText;
  auto line = prv_newLine(text);
  if (line->width() > maxWidth) {
    cDebug::print(DEBUG__DEBUG, "-- wrapping");
    line->setText("");
    prv_wrap(line);
  }
  prv_align();
}

std::shared_ptr<kiln::Text> cMultiLineText::prv_newLine(const std::string& lineText) {
  auto line =
      std::make_shared<kiln::Text>(lineText, kiln::TextStyle{.font = font, .size = fontsize});
  if (textColour) line->setColour(textColour->toColour());
  insert(line);
  return line;
}

// Each piece is added on trial and taken back if the line grows past maxWidth; a line exactly
// maxWidth wide is kept.
void cMultiLineText::prv_wrap(std::shared_ptr<kiln::Text> line) {
  double y = 0;  // the top of the current line
  for (const std::string& piece : utility::splitString(text)) {
    std::string before = line->text();
    line->setText(before + piece);
    if (line->width() <= maxWidth) continue;

    line->setText(before);
    cDebug::print(DEBUG__DEBUG, " --text: ", before);
    y += line->height();
    // The line just ended stands for the height of the next one.
    if (maxHeight && y + line->height() > *maxHeight) {
      cDebug::print(DEBUG__DEBUG, " --breaking out of loop height would exceed max");
      break;
    }
    line = prv_newLine(piece);
  }
  cDebug::print(DEBUG__DEBUG, " --text: ", line->text());
}

// The lines share x 0, so the group's origin is their left edge, centre or right edge by the
// alignment. With Center, y marks a line's middle, so the first line reaches half its height above
// 0.
void cMultiLineText::prv_align() {
  kiln::ReferencePoint anchor = anchorFor(align);
  double y = 0;
  for (const auto& line : children()) {
    line->setReferencePoint(anchor);
    line->setPosition(0, y);
    y += line->height();
  }
}

}  // namespace vexmap
