// The desktop's HTTP transport: libcurl's easy interface, one handle per request, so that any
// number of threads may perform requests at once.
#pragma once

#include "kiln/platform/http_transport.h"

namespace kiln {

class CurlTransport : public HttpTransport {
 public:
  CurlTransport();

  HttpResponse perform(const HttpRequest& request, const HttpLimits& limits) override;
  FetchResult performToFile(const std::string& url, const std::string& path,
                            const HttpLimits& limits) override;
  bool connects(const std::string& host, long timeoutMs) override;
};

}  // namespace kiln
