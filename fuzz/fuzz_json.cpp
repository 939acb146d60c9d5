// JSON reading: any text either decodes or is refused; a decoded value shows in the debug log's
// value dump and writes back as JSON that decodes to the same text again. The nag catalogue's
// check answers for any decoded value, and what it accepts is what loading relies on.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kiln/core/json.h"
#include "max_len.h"
#include "vexmap/lib/cDebug.h"
#include "vexmap/lib/cJson.h"
#include "vexmap/obj/cNagData.h"
#include "vexmap/requires/run_state.h"

// The catalogue is read through the app's JSON file reader, the largest JSON it takes.
FUZZ_MAX_LEN(vexmap::cJson::maxBytes)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static vexmap::RunState run;  // the app's modules, one run for the whole process
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto decoded = kiln::parseJson(text);
  if (!decoded.value) return 0;
  // Deep values show one level deep; the dump must cope with any of them.
  volatile std::size_t shown = vexmap::cDebug::dump(*decoded.value).size();
  (void)shown;

  if (vexmap::cNagData::validate(*decoded.value).empty()) {
    const kiln::Value& v = *decoded.value;
    if (!v["folders"]["nags"].isText() || v["directions"].asList().empty()) __builtin_trap();
    for (const auto& nag : v["nags"].asList())
      if (!nag["name"].isText() || nag["frame"].asNumber() < 1) __builtin_trap();
  }

  std::string written = kiln::toJson(*decoded.value);
  auto again = kiln::parseJson(written);
  if (!again.value) __builtin_trap();
  if (kiln::toJson(*again.value) != written) __builtin_trap();
  return 0;
}
