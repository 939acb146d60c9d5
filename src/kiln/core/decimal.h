// Decimal numbers as text, the same on every platform and in every locale: a script's numbers,
// a number put into an address. (Not every C++ library has the floating-point from_chars and
// to_chars, so these stand on the classic locale's streams instead.)
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kiln {

// The whole text as a finite decimal number ("12", "-0.5", "1e3"), or nothing: no leading or
// trailing space, no "+", no hexadecimal, no infinity or NaN.
std::optional<double> parseDecimal(std::string_view text);

// The shortest text that reads back as exactly `n` ("0.1", "1e+20", "-3").
std::string shortestDecimal(double n);

}  // namespace kiln
