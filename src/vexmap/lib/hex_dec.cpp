/*
 * Folds digits left to right into a double: "fF" gives 15 * 16 + 15 = 255. Empty text or any
 * non-digit, even a prefix, gives nothing.
 */
#include "vexmap/lib/hex_dec.h"

namespace vexmap {

std::optional<double> hex_dec(std::string_view text) {
  if (text.empty()) return std::nullopt;
  double value = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    value = value * 16 + digit;
  }
  return value;
}

}  // namespace vexmap
