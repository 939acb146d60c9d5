// Wrapping text within a width: lines break at spaces, a word longer than the width is broken
// between characters, and each newline starts a new line.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace kiln {

// One line as a byte range of the text. The spaces at a break and the newline that ends a
// line belong to no line.
struct WrappedLine {
  std::size_t begin = 0, end = 0;
  bool operator==(const WrappedLine&) const = default;
};

// The width a piece of text takes when drawn.
using MeasureWidth = std::function<double(std::string_view)>;

// The lines of well-formed UTF-8 `text` from byte `from`, which must be where a line begins
// (0, or the `begin` of a line this function gave for the same text up to there). There is
// always at least one line; a text ending in a newline ends with an empty line.
std::vector<WrappedLine> wrapText(std::string_view text, double width, const MeasureWidth& measure,
                                  std::size_t from = 0);

}  // namespace kiln
