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
  if (!isOpenableUrl(url)) return "not an http or https address: " + url.substr(0, kMaxUrlLength);
  if (limits.loopbackOnly) {
    if (std::string host = hostOfUrl(url); !isLoopbackHost(host)) return notLoopbackReason(host);
  }
  return "";
}

bool knownMethod(const std::string& method) {
  return method == "GET" || method == "HEAD" || method == "POST" || method == "DELETE";
}

}  // namespace

std::optional<std::string> HttpResponse::header(const std::string& name) const {
  std::string wanted = lower(name);
  for (const auto& [key, value] : headers)
    if (key == wanted) return value;
  return std::nullopt;
}

HttpResponse httpRequest(HttpTransport& transport, const HttpRequest& request,
                         const HttpLimits& limits) {
  HttpResponse response;
  response.error = refusal(request.url, limits);
  if (!response.error.empty()) return response;
  if (!knownMethod(request.method)) {
    response.error = "not an HTTP method this client sends: " + request.method;
    return response;
  }
  return transport.perform(request, limits);
}

FetchResult httpFetchToFile(HttpTransport& transport, const std::string& url,
                            const std::string& path, std::size_t maxBytes,
                            const HttpLimits& limits) {
  FetchResult result;
  result.error = refusal(url, limits);
  if (!result.error.empty()) return result;
  HttpLimits capped = limits;
  capped.maxBodyBytes = maxBytes;
  return transport.performToFile(url, path, capped);
}

}  // namespace kiln
