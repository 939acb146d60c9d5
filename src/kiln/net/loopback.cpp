/*
 * Decides from text alone, with no name lookup, whether an address points at this machine.
 * hostOfUrl cuts the host out of an address and isLoopbackHost judges it. Text that cannot be
 * split cleanly gives an empty host, which does not count as loopback, so doubt ends in refusal.
 */
#include "kiln/net/loopback.h"

#include <cctype>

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
    // Reads up to four digits, one more than allowed, so that "1270" is seen as too long, while
    // `value` stays at 9999 or less and cannot overflow.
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
  // Anything left over refuses the host: "127.0.0.1.example" has four good parts but does not end
  // there.
  return at == host.size();
}

}  // namespace

bool isLoopbackHost(std::string_view host) {
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  return equalsNoCase(host, "localhost") || host == "::1" || isLoopbackIpv4(host);
}

std::string hostOfUrl(const std::string& url) {
  // scheme "://" [user [":" password] "@"] host [":" port] ["/" | "?" | "#" ...]
  auto schemeEnd = url.find("://");
  if (schemeEnd == std::string::npos || schemeEnd == 0) return "";
  for (std::size_t i = 0; i < schemeEnd; ++i) {
    unsigned char c = static_cast<unsigned char>(url[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return "";
  }
  std::string_view rest(url);
  rest.remove_prefix(schemeEnd + 3);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  for (unsigned char c : authority)
    if (c <= ' ' || c == 0x7F || c == '\\') return "";
  // The last "@" ends the user part: nothing before it can pass for the host.
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host = authority;
  if (!host.empty() && host.front() == '[') {
    auto close = host.find(']');
    if (close == std::string_view::npos) return "";
    // The colons inside the brackets belong to the address, so a port is cut off only after "]".
    host = host.substr(0, close + 1);
  } else {
    host = host.substr(0, host.find(':'));
  }
  return std::string(host);
}

std::string notLoopbackReason(const std::string& host) {
  return "on the virtual clock only loopback hosts are reached, not \"" + host + "\"";
}

}  // namespace kiln
