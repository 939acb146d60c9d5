// HTTP requests with libcurl: a synchronous GET that never waits for ever, and never reads a
// reply larger than a cap. Only http and https are spoken, redirects included.
//
// These functions touch no engine state and may run on any thread; `Network` (network.h) is
// the engine's traced front to them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kiln {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// How long a request may take, how much it may read and where it may go. The defaults are what
// a phone app on a poor network can bear to wait for; tests shorten them.
struct HttpLimits {
  long connectTimeoutMs = 2000;        // to open the connection
  long totalTimeoutMs = 4000;          // for the whole request, reply included
  std::size_t maxBodyBytes = 1 << 20;  // a longer reply is cut off and counts as no reply
  // Only loopback hosts (loopback.h), redirects included: any other fails at once, before its
  // name is looked up. The network sets it on the virtual clock.
  bool loopbackOnly = false;
};

struct HttpRequest {
  std::string url = {};
  HttpHeaders headers = {};    // sent besides the ones libcurl adds itself (Host, ...)
  std::string method = "GET";  // "GET", "HEAD", "POST" or "DELETE"
  std::string body = {};       // sent with a POST; its Content-Type goes in `headers`
};

struct HttpResponse {
  bool replied = false;  // a whole reply came in (any status), within the limits
  long status = 0;       // the reply's status code; 0 when there was no reply
  HttpHeaders headers;   // names in lower case, in the order received (the last reply's)
  std::string body;
  std::string error;      // why there was no reply ("" when there was one)
  bool timedOut = false;  // no reply because a time-out ran out

  // The value of the first header named `name` (compared in lower case).
  std::optional<std::string> header(const std::string& name) const;
};

// Sends the request and waits for the whole reply or the first failure. Any address that is not
// http or https, and any redirect to one, is refused (no reply, with the reason in `error`), as
// is a method not named above.
HttpResponse httpRequest(const HttpRequest& request, const HttpLimits& limits = {});

// What a fetch of a URL into a file produced.
struct FetchResult {
  bool ok = false;
  long status = 0;
  std::size_t bytes = 0;
  std::string error;
};

// GETs `url` into the file `path` (created or truncated), reading at most `maxBytes`; a longer
// reply fails with `error`. A status of 400 or more fails too. The file is left as it was
// written; the caller removes it on failure.
FetchResult httpFetchToFile(const std::string& url, const std::string& path, std::size_t maxBytes,
                            const HttpLimits& limits = {});

}  // namespace kiln
