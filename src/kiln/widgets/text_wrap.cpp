#include "kiln/widgets/text_wrap.h"

#include "kiln/core/utf8.h"

namespace kiln {
namespace {

struct Paragraph {
  std::string_view text;
  std::size_t end;  // where the paragraph ends: a newline or the end of the text
  double width;
  const MeasureWidth& measure;
  bool fits(std::size_t begin, std::size_t stop) const {
    return measure(text.substr(begin, stop - begin)) <= width;
  }
};

// The end of the longest piece of the word at `begin` that fits: at least one character, so
// that a box narrower than any character still moves on.
std::size_t breakWord(const Paragraph& p, std::size_t begin, std::size_t wordEnd) {
  std::size_t stop = begin + std::max<std::size_t>(1, utf8CharLength(p.text, begin));
  while (stop < wordEnd) {
    std::size_t next = stop + std::max<std::size_t>(1, utf8CharLength(p.text, stop));
    if (!p.fits(begin, next)) break;
    stop = next;
  }
  return stop;
}

void wrapParagraph(const Paragraph& p, std::size_t begin, std::vector<WrappedLine>& out) {
  const std::string_view t = p.text;
  WrappedLine line{begin, begin};  // `end` is the end of its last word
  std::size_t at = begin;
  while (at < p.end) {
    std::size_t wordStart = std::min(p.end, t.find_first_not_of(' ', at));
    if (wordStart == p.end) {
      line.end = p.end;  // spaces at the end of a paragraph stay, so the caret follows them
      break;
    }
    std::size_t wordEnd = std::min(p.end, t.find(' ', wordStart));
    if (p.fits(line.begin, wordEnd)) {
      line.end = at = wordEnd;
    } else if (line.end > line.begin) {
      out.push_back(line);  // the spaces at the break belong to no line
      line = {wordStart, wordStart};
      at = wordStart;
    } else if (line.begin < wordStart) {
      line = {wordStart, wordStart};  // leading spaces that leave the word no room go
      at = wordStart;
    } else {
      std::size_t piece = breakWord(p, wordStart, wordEnd);
      if (piece >= wordEnd) {
        line.end = at = wordEnd;
        continue;
      }
      out.push_back({wordStart, piece});
      line = {piece, piece};
      at = piece;
    }
  }
  out.push_back(line);
}

}  // namespace

std::vector<WrappedLine> wrapText(std::string_view text, double width, const MeasureWidth& measure,
                                  std::size_t from) {
  std::vector<WrappedLine> out;
  std::size_t begin = std::min(from, text.size());
  while (true) {
    std::size_t end = std::min(text.size(), text.find('\n', begin));
    wrapParagraph({text, end, width, measure}, begin, out);
    if (end == text.size()) break;
    begin = end + 1;
  }
  return out;
}

}  // namespace kiln
