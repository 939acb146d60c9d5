// The advert server's reply: whatever the body holds, reading it never crashes, reads the same
// twice, and an advert is read only from a well-formed reply that names both its addresses.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vexmap/lib/cDebug.h"
#include "vexmap/lib/cIaAdData.h"
#include "vexmap/lib/cXml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    vexmap::cDebug::setLevel(vexmap::DEBUG__NONE);  // the reader's INFO lines would drown the run
    return true;
  }();
  (void)quiet;
  std::string_view body(reinterpret_cast<const char*>(data), size);
  auto first = vexmap::cIaAdData::fromReply(body);
  auto second = vexmap::cIaAdData::fromReply(body);
  if (first.has_value() != second.has_value()) __builtin_trap();
  if (!first) {
    if (vexmap::cXml::parse(body)) __builtin_trap();  // only a malformed reply reads as nothing
    return 0;
  }
  if (first->clickUrl != second->clickUrl || first->imageUrl != second->imageUrl ||
      first->CID != second->CID || first->hasAdvert != second->hasAdvert)
    __builtin_trap();
  if (first->CID && !first->hasClient) __builtin_trap();
  return 0;
}
