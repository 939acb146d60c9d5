/*
 * Checks and formats what goes out to the Graph API and turns its raw replies into small result
 * structs. Both login readers first pass the reply through one JSON step that yields either an
 * object or a reason, then test the fields in order and stop at the first that does not fit. The
 * request record goes another way: it keeps the body as text and parses it only to judge a failed
 * status. No state is kept between calls.
 */
#include "kiln/services/facebook_graph.h"

#include <cmath>

#include "kiln/core/json.h"
#include "kiln/device/device.h"

namespace kiln {
namespace {

constexpr std::size_t kMaxPathLength = 512;

bool inPathAlphabet(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '/';
}

// Gives one parameter its text form. Lists and tables fall through to JSON; graphFields drops nil
// before calling, so nil does not get here.
std::string fieldText(const Value& value) {
  switch (value.kind()) {
    case Kind::Text: return value.asText();
    case Kind::Number: return formatNumber(value.asNumber());
    case Kind::Boolean: return value.asBool() ? "true" : "false";
    default: return toJson(value);
  }
}

// The body as a JSON object, or nothing (with why).
std::optional<Table> jsonObject(const HttpResponse& response, std::string* error) {
  // The order matters: a reply that never came has no body worth parsing. `error` is written only
  // on failure and must not be null.
  if (!response.replied) {
    *error = "no reply: " + response.error;
    return std::nullopt;
  }
  JsonResult json = parseJson(response.body);
  if (!json.value) {
    *error = "the reply is not JSON: " + json.error;
    return std::nullopt;
  }
  if (!json.value->isTable()) {
    *error = "the reply is not a JSON object";
    return std::nullopt;
  }
  return json.value->asTable();
}

// Tests the kind before reading the number; infinity, NaN, zero and negatives all fail.
bool positiveNumber(const Value& v) {
  return v.isNumber() && std::isfinite(v.asNumber()) && v.asNumber() > 0;
}

// The subcode of a Graph error object (0 when there is none, it is not a number, or it is too
// large to be one: the subcodes are seven digits).
long errorSubcode(const Table& reply) {
  const Value& subcode = reply.get("error")["error_subcode"];
  if (!subcode.isNumber()) return 0;
  double n = subcode.asNumber();
  // Converting NaN, infinity or a number too large for the integer type is undefined in C++, so
  // those become 0, which matches no login subcode. A fraction is cut off by the cast.
  if (!std::isfinite(n) || std::fabs(n) > 1e15) return 0;
  return static_cast<long>(n);
}

bool isGraphError(const std::string& body) {
  JsonResult json = parseJson(body);
  return json.value && (*json.value)["error"].isTable();
}

}  // namespace

bool isGraphPath(std::string_view path) {
  if (path.empty() || path.size() > kMaxPathLength || path.front() == '/') return false;
  // The dot is outside the alphabet, so this loop is also what keeps ".." out: "me/../x" stops at
  // its first dot.
  for (unsigned char c : path)
    if (!inPathAlphabet(c)) return false;
  return true;
}

FormFields graphFields(const Table& params) {
  FormFields fields;
  for (const auto& [name, value] : params)
    if (!value.isNil()) fields.emplace_back(name, fieldText(value));
  return fields;
}

bool isSendableToken(std::string_view token) {
  if (token.empty()) return false;
  // Read as unsigned, bytes of non-ASCII text are 0x80 or more and fail the upper bound; space, CR
  // and LF fail the lower one.
  for (unsigned char c : token)
    if (c < 0x21 || c > 0x7E) return false;
  return true;
}

DeviceCodeReply readDeviceCode(const HttpResponse& response) {
  DeviceCodeReply out;
  std::optional<Table> reply = jsonObject(response, &out.error);
  if (!reply) return out;
  // An error object counts as a failure even with status 200, and any status but 200 fails even
  // when the body looks right.
  if (reply->get("error").isTable() || response.status != 200) {
    out.error = "the login was not started (status " + std::to_string(response.status) + ")";
    return out;
  }
  const Value& code = reply->get("code");
  const Value& userCode = reply->get("user_code");
  const Value& uri = reply->get("verification_uri");
  const Value& expiresIn = reply->get("expires_in");
  const Value& interval = reply->get("interval");
  if (!code.isText() || code.asText().empty() || !userCode.isText() || userCode.asText().empty() ||
      !uri.isText()) {
    out.error = "the reply lacks the code, the user code or the address";
    return out;
  }
  if (!isOpenableUrl(uri.asText())) {
    out.error = "the address to visit is not an http or https address";
    return out;
  }
  // Both numbers must be above zero, because they time the polling: a missing or zero interval is
  // refused here, not replaced by a default.
  if (!positiveNumber(expiresIn) || !positiveNumber(interval)) {
    out.error = "the reply lacks a positive expiry or interval";
    return out;
  }
  out.code = DeviceCode{.code = code.asText(),
                        .userCode = userCode.asText(),
                        .verificationUri = uri.asText(),
                        .expiresInSeconds = expiresIn.asNumber(),
                        .intervalSeconds = interval.asNumber()};
  return out;
}

LoginStatus readLoginStatus(const HttpResponse& response) {
  LoginStatus out;
  std::optional<Table> reply = jsonObject(response, &out.error);
  if (!reply) return out;
  // Looked at before the status, since "not yet" and "slow down" also arrive as error objects.
  // Only an unlisted subcode, or none, leaves the outcome at its initial Failed; the listed ones
  // return with `error` empty.
  if (reply->get("error").isTable()) {
    switch (errorSubcode(*reply)) {
      case kLoginPendingSubcode: out.outcome = LoginPoll::Pending; return out;
      case kLoginSlowDownSubcode: out.outcome = LoginPoll::SlowDown; return out;
      case kLoginExpiredSubcode: out.outcome = LoginPoll::Expired; return out;
      case kLoginDeclinedSubcode: out.outcome = LoginPoll::Refused; return out;
      default: out.error = "the Graph API answered with an error"; return out;
    }
  }
  const Value& token = reply->get("access_token");
  if (response.status != 200 || !token.isText() || !isSendableToken(token.asText())) {
    out.error = "the reply carries no usable access token";
    return out;
  }
  const Value& expiresIn = reply->get("expires_in");
  out.outcome = LoginPoll::Allowed;
  out.token = token.asText();
  // Unlike in readDeviceCode, a missing or unusable expiry does not spoil the reply: the login
  // stands, with 0 for "not said".
  out.expiresInSeconds = positiveNumber(expiresIn) ? expiresIn.asNumber() : 0;
  return out;
}

Table requestRecord(const HttpResponse& response) {
  Table record{{"type", "request"}};
  // Status 400 with {"error":{}} gives isError false, while 502 with an HTML page gives true.
  // Below 400 the body is not parsed, so a 200 that is not JSON still counts as a success.
  bool failed = !response.replied || (response.status >= 400 && !isGraphError(response.body));
  if (response.replied && !response.body.empty()) record.set("response", response.body);
  record.set("isError", failed);
  return record;
}

}  // namespace kiln
