/*
 * Answers each call on the spot with a fixed refusal, reading none of its arguments, so no
 * request, file or timeout is involved.
 */
#include "kiln/platform/web/offline_transport.h"

namespace kiln {

HttpResponse OfflineTransport::perform(const HttpRequest&, const HttpLimits&) {
  return {.error = kReason};
}

FetchResult OfflineTransport::performToFile(const std::string&, const std::string&,
                                            const HttpLimits&) {
  return {.error = kReason};
}

bool OfflineTransport::connects(const std::string&, long) {
  return false;
}

}  // namespace kiln
