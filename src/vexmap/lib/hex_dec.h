// hex_dec: reads a hexadecimal number (digits in either case), as the named colours need.
#pragma once

#include <optional>
#include <string_view>

namespace vexmap {

// The number a text of hexadecimal digits denotes, or nothing when it is not one.
std::optional<double> hex_dec(std::string_view text);

}  // namespace vexmap
