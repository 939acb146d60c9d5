// UTF-8 text from outside (typed, pasted, scripted): keeping only well-formed characters, and
// stepping and cutting at character boundaries.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kiln {

// The bytes of `in` that form well-formed UTF-8 characters, in order: stray continuation
// bytes, truncated or overlong sequences, surrogates and code points past U+10FFFF are dropped.
std::string validUtf8(std::string_view in);

// The length of the well-formed character that starts at `at`, or 0 when none starts there.
std::size_t utf8CharLength(std::string_view s, std::size_t at);

// Where the last character of well-formed `s` begins (0 for an empty text).
std::size_t utf8LastCharStart(std::string_view s);

// The longest prefix of well-formed `s` of at most `maxBytes` that ends between characters.
std::size_t utf8PrefixWithin(std::string_view s, std::size_t maxBytes);

}  // namespace kiln
