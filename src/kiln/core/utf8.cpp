/*
 * Decodes and checks one character at a time; the filter repeats that check along the text,
 * copying what passes. The two boundary searches check nothing: they step back over continuation
 * bytes (10xxxxxx). They therefore need text that is already well-formed.
 */
#include "kiln/core/utf8.h"

namespace kiln {

std::size_t utf8CharLength(std::string_view s, std::size_t at) {
  if (at >= s.size()) return 0;
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // `least` is the smallest code point that needs this length: C0 80 decodes to 0, below 0x80, and
  // is refused.
  char32_t code = 0, least = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, code = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code = lead & 0x07, least = 0x10000;
  } else {
    return 0;  // a continuation byte, or a lead byte no character uses
  }
  if (at + length > s.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  // Overlong forms and surrogates could smuggle characters past checks made on the bytes.
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

std::string validUtf8(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t at = 0; at < in.size();) {
    std::size_t n = utf8CharLength(in, at);
    if (n == 0) {
      // Only one byte is dropped, so a good character behind a broken lead survives: E2 41 gives
      // "A".
      ++at;
      continue;
    }
    out.append(in.substr(at, n));
    at += n;
  }
  return out;
}

std::size_t utf8LastCharStart(std::string_view s) {
  std::size_t at = s.size();
  while (at > 0) {
    --at;
    if ((static_cast<unsigned char>(s[at]) & 0xC0) != 0x80) break;
  }
  return at;
}

std::size_t utf8PrefixWithin(std::string_view s, std::size_t maxBytes) {
  if (s.size() <= maxBytes) return s.size();
  // s[at] is the first byte left out; while it is a continuation byte, a cut here would split a
  // character.
  std::size_t at = maxBytes;
  while (at > 0 && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) --at;
  return at;
}

}  // namespace kiln
