// cColours: colours by name ("grey", "dodgerblue"), resolved to red, green and blue from 0 to
// 255. The names are the 147 extended colour keywords of CSS (the SVG named colours), both
// "gray" and "grey" spellings included; lookups are case-sensitive. An unknown or missing name
// is a programming error: there is no default colour.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <tuple>

#include "kiln/display/display_object.h"

namespace vexmap {

struct cRGB {
  int r = 0, g = 0, b = 0;
  bool operator==(const cRGB&) const = default;
  // The same, opaque, as the display fills and colours with it.
  kiln::Colour toColour() const { return kiln::Colour::rgb255(r, g, b); }
};

class cColours {
 public:
  static constexpr const char* className = "cColours";

  struct Entry {
    std::string_view name;  // lower case, no spaces
    std::string_view hex;   // six lower-case hex digits: red, green, blue
  };
  static constexpr std::size_t count = 147;
  static const std::array<Entry, count> table;

  // The components of a named colour. No name throws "cColours:getRGB missing colour name";
  // an unknown one "no such colour : " and the name.
  static cRGB getRGB(std::optional<std::string_view> name);
  // The same as red, green, blue and 255 (opaque), as text objects take their colour.
  static std::array<int, 4> get(std::optional<std::string_view> name);
  // The three components one by one.
  static std::tuple<int, int, int> explode(const cRGB& rgb) { return {rgb.r, rgb.g, rgb.b}; }
};

}  // namespace vexmap
