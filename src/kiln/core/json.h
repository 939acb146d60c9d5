// Conversion between Values and JSON text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kiln/core/value.h"

namespace kiln {

struct JsonResult {
  std::optional<Value> value;  // empty when the text is not JSON
  std::string error;           // why, with the byte offset
};

// Reads JSON text. Integers and reals become numbers; objects become tables (duplicate keys:
// the last wins); arrays become lists; null becomes nil (a nil member of an object is dropped,
// since a table holds no nils).
JsonResult parseJson(std::string_view text);

// Writes a value as JSON. Handles to objects, and numbers that are not finite, are written as
// null. Whole numbers are written without a fraction. indent < 0 gives one line.
std::string toJson(const Value& v, int indent = -1);

}  // namespace kiln
