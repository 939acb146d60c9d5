// Loopback hosts: this machine's own addresses. On the virtual clock the network reaches only
// these (the test's own servers), so a headless run never waits for the machine's resolver or
// depends on its network; anything else fails at once.
#pragma once

#include <string>
#include <string_view>

namespace kiln {

// "localhost", an IPv4 address in 127.0.0.0/8, or "::1" (bracketed or not); no port. Names are
// compared without case.
bool isLoopbackHost(std::string_view host);

// The host of an address (without user or port; an IPv6 address keeps its brackets); "" when
// the address names none, or one with spaces, control characters or backslashes. A quick
// refusal only: the desktop transport checks again, as its own parser reads each address it
// is about to look up, redirects included.
std::string hostOfUrl(const std::string& url);

// Why a request to `host` is not made on the virtual clock: the text of its failure and log line.
std::string notLoopbackReason(const std::string& host);

}  // namespace kiln
