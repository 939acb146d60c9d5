// The browser build's HTTP transport until requests go through the browser's fetch: every
// request fails at once, with the reason, as one to an unreachable host would, so the app's
// offline paths run and nothing waits.
#pragma once

#include "kiln/platform/http_transport.h"

namespace kiln {

class OfflineTransport : public HttpTransport {
 public:
  static constexpr const char* kReason = "no network in this build yet";

  HttpResponse perform(const HttpRequest& request, const HttpLimits& limits) override;
  FetchResult performToFile(const std::string& url, const std::string& path,
                            const HttpLimits& limits) override;
  bool connects(const std::string& host, long timeoutMs) override;
};

}  // namespace kiln
