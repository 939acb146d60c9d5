// The settings file: whatever the file holds gives settings the store can keep, and what a
// commit writes from them reads back the same.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kiln/core/json.h"
#include "vexmap/lib/cSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  kiln::Table settings = vexmap::cSettings::decode(text);
  for (const auto& [key, value] : settings)
    if (!vexmap::cSettings::isStorable(value)) __builtin_trap();

  kiln::Table again = vexmap::cSettings::decode(kiln::toJson(kiln::Value(settings), 2));
  if (again.size() != settings.size()) __builtin_trap();
  for (const auto& [key, value] : settings)
    if (!(again.get(key) == value)) __builtin_trap();
  return 0;
}
