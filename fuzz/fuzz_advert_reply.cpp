// The advert server's reply, as large as the HTTP reader lets one be: whatever the body holds,
// reading it never crashes, reads the same twice, and an advert is read only from a
// well-formed reply that names both its addresses. Both addresses then go through the check
// that guards the image download and the browser, which answers for any text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kiln/device/device.h"
#include "kiln/net/http.h"
#include "max_len.h"
#include "vexmap/lib/cDebug.h"
#include "vexmap/lib/cIaAdData.h"
#include "vexmap/lib/cXml.h"
#include "vexmap/requires/run_state.h"

namespace {

// What the check lets through is a web address with a host and no blank in it.
void checkAddress(const std::string& url) {
  if (!kiln::isOpenableUrl(url)) return;
  std::size_t scheme = url.find("://");
  if (scheme != 4 && scheme != 5) __builtin_trap();
  if (url.size() <= scheme + 3 || url.find_first_of(" \t\r\n") != std::string::npos)
    __builtin_trap();
}

}  // namespace

FUZZ_MAX_LEN(kiln::HttpLimits{}.maxBodyBytes)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static vexmap::RunState run;  // the app's modules, one run for the whole process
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
  checkAddress(first->imageUrl);
  checkAddress(first->clickUrl);
  return 0;
}
