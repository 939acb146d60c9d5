#include "kiln/net/loopback.h"

#include <curl/curl.h>

#include <cctype>
#include <memory>

namespace kiln {
namespace {

bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Four decimal parts of at most three digits, each at most 255, the first 127.
bool isLoopbackIpv4(std::string_view host) {
  int parts = 0;
  std::size_t at = 0;
  while (parts < 4) {
    std::size_t digits = 0;
    int value = 0;
    while (at < host.size() && std::isdigit(static_cast<unsigned char>(host[at])) && digits < 4) {
      value = value * 10 + (host[at] - '0');
      ++at;
      ++digits;
    }
    if (digits == 0 || digits > 3 || value > 255) return false;
    if (parts == 0 && value != 127) return false;
    ++parts;
    if (parts < 4) {
      if (at >= host.size() || host[at] != '.') return false;
      ++at;
    }
  }
  return at == host.size();
}

}  // namespace

bool isLoopbackHost(std::string_view host) {
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  return equalsNoCase(host, "localhost") || host == "::1" || isLoopbackIpv4(host);
}

std::string hostOfUrl(const std::string& url) {
  struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
  };
  std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return "";
  char* host = nullptr;
  if (curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK || !host) return "";
  std::string out = host;
  curl_free(host);
  return out;
}

std::string notLoopbackReason(const std::string& host) {
  return "on the virtual clock only loopback hosts are reached, not \"" + host + "\"";
}

}  // namespace kiln
