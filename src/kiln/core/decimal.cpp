#include "kiln/core/decimal.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <locale>
#include <sstream>

namespace kiln {

std::optional<double> parseDecimal(std::string_view text) {
  // What the stream would take besides decimals: a sign of "+", spaces, hexadecimal.
  if (text.empty() || text.front() == '+' || text.find_first_of(" \t\n\r\f\vxXpP") != text.npos)
    return std::nullopt;
  const char first = text.front() == '-' && text.size() > 1 ? text[1] : text.front();
  if (!std::isdigit(static_cast<unsigned char>(first)) && first != '.') return std::nullopt;
  std::istringstream in{std::string(text)};
  in.imbue(std::locale::classic());
  double value = 0;
  in >> std::noskipws >> value;
  if (in.fail() || in.peek() != std::char_traits<char>::eof() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

namespace {

std::string written(double n, int precision, std::ios::fmtflags format) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out.setf(format, std::ios::floatfield);
  out.precision(precision);
  out << n;
  return out.str();
}

}  // namespace

std::string shortestDecimal(double n) {
  if (!std::isfinite(n) || n == 0) return written(n, 0, std::ios::fmtflags{});
  // The fewest significant digits that read back exactly, then the shorter of the plain and the
  // exponent forms of them (the plain one when both are as long): 480, not 4.8e+02.
  int decimals = 0;
  std::string scientific = written(n, decimals, std::ios::scientific);
  while (decimals < 16 && parseDecimal(scientific) != n)
    scientific = written(n, ++decimals, std::ios::scientific);
  const int exponent = std::stoi(scientific.substr(scientific.find('e') + 1));
  if (exponent > -30 && exponent < 30) {
    std::string plain = written(n, std::max(0, decimals - exponent), std::ios::fixed);
    if (plain.size() <= scientific.size() && parseDecimal(plain) == n) return plain;
  }
  return scientific;
}

}  // namespace kiln
