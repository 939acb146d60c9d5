// Form and query encoding of parameters: every byte but the unreserved ones (letters, digits,
// "-", ".", "_", "~") is written as %XX, so no value can add a parameter, end the query or
// change the address it goes to.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kiln {

using FormFields = std::vector<std::pair<std::string, std::string>>;

std::string percentEncode(std::string_view text);
// "name=value&name=value", each side percent-encoded; "" for no fields.
std::string formEncode(const FormFields& fields);

}  // namespace kiln
