// What a browser's fetch of one request has read so far, held against the limits: a reply over
// the body cap is given up as soon as its declared length or the bytes that came say so (the
// page never copies such a body into the program's memory), and the end of a fetch becomes the
// transport's response or file result. Plain C++, with no browser in it, so that the desktop's
// tests reach it; the transport (fetch_transport.cpp) feeds it the fetch's events.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kiln/platform/http_transport.h"

namespace kiln {

// A reply's header block as the browser gives it ("Name: value\r\n" ...): names in lower case,
// values trimmed, in the order received; a line without a colon is left out.
HttpHeaders parseHeaderBlock(std::string_view block);

// A Content-Length that is a plain decimal number; nothing for any other value.
std::optional<std::uint64_t> declaredLength(const HttpHeaders& headers);

// Whether the page may set this request header itself: the browser refuses the names it keeps
// for itself (Host, Content-Length, Cookie, User-Agent, ...) and those starting "Proxy-" or
// "Sec-", with a console error for each; they are left out instead.
bool pageMaySetHeader(std::string_view name);

class FetchReading {
 public:
  explicit FetchReading(const HttpLimits& limits) : limits_(limits) {}

  // The reply's headers came in: false when its declared length is over the cap.
  bool headers(std::string_view block);
  // `bytes` of the body have come so far: false when that is over the cap.
  bool progress(std::uint64_t bytes);
  // The total time-out ran out.
  void timedOut() { timedOut_ = true; }

  // The fetch ended with `status` (0: no reply: offline, refused, cut off, or a reply the page
  // may not read) and the whole `body`, unless it was given up first.
  HttpResponse response(unsigned status, std::string_view body) const;
  // The same for a fetch into a file: the body to write, or the failure. A status of 400 or
  // more fails, as a longer body does.
  FetchResult fileResult(unsigned status, std::size_t bodyBytes) const;

  bool givenUp() const { return tooLong_ || timedOut_; }
  long totalTimeoutMs() const { return limits_.totalTimeoutMs; }

 private:
  std::string failure(unsigned status, bool toFile) const;

  HttpLimits limits_;
  HttpHeaders headers_;
  bool tooLong_ = false;
  bool timedOut_ = false;
};

}  // namespace kiln
