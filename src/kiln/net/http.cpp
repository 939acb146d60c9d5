/*
 * Checks a request before handing it to the transport, which does the sending. The blocking and
 * the started calls share the same refusal checks, so an address is judged alike on both paths. A
 * refusal comes back as an ordinary response or result with only `error` filled in. The fetches to
 * a file also replace the body cap in a copy of the limits.
 */
#include "kiln/net/http.h"

#include <algorithm>
#include <cctype>

#include "kiln/device/device.h"
#include "kiln/net/loopback.h"

namespace kiln {
namespace {

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// What every request must be before it is sent: an http or https address, on a loopback host
// where the limits say so. "" when it may go, else why not.
std::string refusal(const std::string& url, const HttpLimits& limits) {
  // The quoted address is cut, so an overlong one cannot swell the message.
  if (!isOpenableUrl(url)) return "not an http or https address: " + url.substr(0, kMaxUrlLength);
  if (limits.loopbackOnly) {
    // An address whose host cannot be read gives "", which is not loopback, so it is refused here
    // too.
    if (std::string host = hostOfUrl(url); !isLoopbackHost(host)) return notLoopbackReason(host);
  }
  return "";
}

bool knownMethod(const std::string& method) {
  return method == "GET" || method == "HEAD" || method == "POST" || method == "DELETE";
}

}  // namespace

std::optional<std::string> HttpResponse::header(const std::string& name) const {
  // Only the name asked for is lowered: the stored keys must already be in lower case to match.
  // With repeated headers the first one wins.
  std::string wanted = lower(name);
  for (const auto& [key, value] : headers)
    if (key == wanted) return value;
  return std::nullopt;
}

namespace {

// Why the request is not sent, or "".
std::string requestRefusal(const HttpRequest& request, const HttpLimits& limits) {
  std::string why = refusal(request.url, limits);
  if (why.empty() && !knownMethod(request.method))
    why = "not an HTTP method this client sends: " + request.method;
  return why;
}

HttpLimits cappedAt(const HttpLimits& limits, std::size_t maxBytes) {
  HttpLimits capped = limits;
  // Replaces the limits' own cap, even when `maxBytes` is the larger.
  capped.maxBodyBytes = maxBytes;
  return capped;
}

}  // namespace

HttpResponse httpRequest(HttpTransport& transport, const HttpRequest& request,
                         const HttpLimits& limits) {
  if (std::string why = requestRefusal(request, limits); !why.empty()) return {.error = why};
  return transport.perform(request, limits);
}

FetchResult httpFetchToFile(HttpTransport& transport, const std::string& url,
                            const std::string& path, std::size_t maxBytes,
                            const HttpLimits& limits) {
  if (std::string why = refusal(url, limits); !why.empty()) return {.error = why};
  return transport.performToFile(url, path, cappedAt(limits, maxBytes));
}

HttpCallId startHttpRequest(HttpTransport& transport, const HttpRequest& request,
                            const HttpLimits& limits, HttpCallback done) {
  if (std::string why = requestRefusal(request, limits); !why.empty()) {
    // Runs on the caller's stack before the id is returned, so `done` must not count on having the
    // id.
    done({.error = why});
    return 0;
  }
  return transport.start(request, limits, std::move(done));
}

HttpCallId startFetchToFile(HttpTransport& transport, const std::string& url,
                            const std::string& path, std::size_t maxBytes, const HttpLimits& limits,
                            FetchCallback done) {
  if (std::string why = refusal(url, limits); !why.empty()) {
    done({.error = why});
    return 0;
  }
  return transport.startToFile(url, path, cappedAt(limits, maxBytes), std::move(done));
}

}  // namespace kiln
