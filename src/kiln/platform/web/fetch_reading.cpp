/*
 * Holds the pieces of a browser fetch against the limits and turns its end into an HttpResponse or
 * a FetchResult. Header blocks and byte counts come in while the fetch runs; either can set
 * tooLong_, which nothing here clears, and the false answer tells the caller to give the fetch up.
 * At the end, response or fileResult asks failure for the reason and also measures the body
 * itself, since a reply need not declare its length. Both are const and leave the reading as it
 * was.
 */
#include "kiln/platform/web/fetch_reading.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace kiln {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  // tolower is undefined for a negative char, so each byte goes in as unsigned.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The result is a view into `text`, valid only as long as that is; blank text gives an empty view.
std::string_view trim(std::string_view text) {
  auto begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return {};
  auto end = text.find_last_not_of(" \t\r\n");
  return text.substr(begin, end - begin + 1);
}

}  // namespace

// Lines are split at '\n' and trim drops the '\r'. Repeated names stay separate entries.
HttpHeaders parseHeaderBlock(std::string_view block) {
  HttpHeaders headers;
  while (!block.empty()) {
    auto end = block.find('\n');
    std::string_view line = block.substr(0, end);
    // A last line without '\n' must empty the block here: npos + 1 wraps to 0, and the loop would
    // never end.
    block = end == std::string_view::npos ? std::string_view{} : block.substr(end + 1);
    auto colon = line.find(':');
    if (colon == std::string_view::npos || trim(line.substr(0, colon)).empty()) continue;
    headers.emplace_back(lower(trim(line.substr(0, colon))),
                         std::string(trim(line.substr(colon + 1))));
  }
  return headers;
}

// Names must be in lower case already, as parseHeaderBlock leaves them. The first content-length
// decides: "12, 12" gives nothing, and the cap then rests on the bytes counted.
std::optional<std::uint64_t> declaredLength(const HttpHeaders& headers) {
  for (const auto& [name, value] : headers) {
    if (name != "content-length") continue;
    // At most 19 digits: no overflow of 64 bits.
    if (value.empty() || value.size() > 19) return std::nullopt;
    std::uint64_t length = 0;
    for (unsigned char c : value) {
      if (!std::isdigit(c)) return std::nullopt;
      length = length * 10 + (c - '0');
    }
    return length;
  }
  return std::nullopt;
}

bool pageMaySetHeader(std::string_view name) {
  // The forbidden request headers of the fetch standard, and User-Agent, which Chromium still
  // refuses to let a page set.
  static constexpr std::array<std::string_view, 22> kForbidden = {"accept-charset",
                                                                  "accept-encoding",
                                                                  "access-control-request-headers",
                                                                  "access-control-request-method",
                                                                  "connection",
                                                                  "content-length",
                                                                  "cookie",
                                                                  "cookie2",
                                                                  "date",
                                                                  "dnt",
                                                                  "expect",
                                                                  "host",
                                                                  "keep-alive",
                                                                  "origin",
                                                                  "referer",
                                                                  "set-cookie",
                                                                  "te",
                                                                  "trailer",
                                                                  "transfer-encoding",
                                                                  "upgrade",
                                                                  "via",
                                                                  "user-agent"};
  // The list is in lower case, so " Host " has to become "host" to be found.
  const std::string wanted = lower(trim(name));
  if (wanted.empty() || wanted.starts_with("proxy-") || wanted.starts_with("sec-")) return false;
  return std::find(kForbidden.begin(), kForbidden.end(), wanted) == kForbidden.end();
}

// Each block replaces the one before, so a later call leaves the last reply's headers. A missing
// or unreadable length passes.
bool FetchReading::headers(std::string_view block) {
  headers_ = parseHeaderBlock(block);
  if (auto length = declaredLength(headers_); length && *length > limits_.maxBodyBytes)
    tooLong_ = true;
  return !tooLong_;
}

// `bytes` is the running total, not an increment. With a cap of 1048576, that many pass and
// 1048577 do not.
bool FetchReading::progress(std::uint64_t bytes) {
  if (bytes > limits_.maxBodyBytes) tooLong_ = true;
  return !tooLong_;
}

// An empty answer means no failure. Status comes last because a fetch given up is reported with
// status 0, which would otherwise read as a lost connection.
std::string FetchReading::failure(unsigned status, bool toFile) const {
  const std::string cap = std::to_string(limits_.maxBodyBytes);
  if (tooLong_)
    return toFile ? "larger than " + cap + " bytes" : "the reply is longer than " + cap + " bytes";
  if (timedOut_)
    return "Operation timed out after " + std::to_string(limits_.totalTimeoutMs) + " milliseconds";
  if (status == 0)
    return "no reply: the browser is offline, the connection failed, or the server's reply "
           "does not let this page read it (CORS)";
  return "";
}

HttpResponse FetchReading::response(unsigned status, std::string_view body) const {
  HttpResponse response;
  // Catches an oversized body that set neither flag, before it is copied; status and headers keep
  // their defaults.
  if (!givenUp() && status != 0 && body.size() > limits_.maxBodyBytes) {
    response.error = "the reply is longer than " + std::to_string(limits_.maxBodyBytes) + " bytes";
    return response;
  }
  response.error = failure(status, false);
  response.timedOut = timedOut_;
  if (!response.error.empty()) return response;
  response.replied = true;
  response.status = status;
  response.headers = headers_;
  response.body = std::string(body);
  return response;
}

FetchResult FetchReading::fileResult(unsigned status, std::size_t bodyBytes) const {
  FetchResult result;
  // Unlike response, a failure keeps the status here: a 404 gives status 404, ok false and bytes
  // 0.
  result.status = givenUp() ? 0 : status;
  result.error = failure(status, true);
  if (result.error.empty() && bodyBytes > limits_.maxBodyBytes)
    result.error = "larger than " + std::to_string(limits_.maxBodyBytes) + " bytes";
  if (result.error.empty() && status >= 400)
    result.error = "The requested URL returned error: " + std::to_string(status);
  if (!result.error.empty()) return result;
  result.ok = true;
  result.bytes = bodyBytes;
  return result;
}

}  // namespace kiln
