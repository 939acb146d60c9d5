// What the Facebook service writes to the Graph API and reads back: Graph paths, parameters,
// and the answers of the login for devices and of requests. Every answer is outside input: a
// reply that is not what is expected reads as a failure with a reason, never as a crash.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kiln/core/value.h"
#include "kiln/net/form.h"
#include "kiln/net/http.h"

namespace kiln {

// Whether `path` may be put after the Graph address: not empty, not absolute, no "..", and
// only letters, digits, "_", "-" and "/" (so no scheme, query, fragment or escape).
bool isGraphPath(std::string_view path);

// The parameters as form fields: texts as they are, numbers as the engine writes them,
// booleans as "true" or "false", lists and tables as JSON; nil members are absent.
FormFields graphFields(const Table& params);

// Whether a token may travel in a header: printable ASCII without spaces, so it can neither
// end the header nor add one.
bool isSendableToken(std::string_view token);

// The Graph API's error subcodes of the login for devices.
inline constexpr long kLoginPendingSubcode = 1349174;   // not allowed yet: poll again
inline constexpr long kLoginSlowDownSubcode = 1349172;  // polled too often: poll slower
inline constexpr long kLoginExpiredSubcode = 1349152;   // the code expired
inline constexpr long kLoginDeclinedSubcode = 1349173;  // the player refused
// Added to the interval by each "poll slower" answer.
inline constexpr double kSlowDownStepSeconds = 5;

// The answer to POST device/login.
struct DeviceCode {
  std::string code;             // sent back with each poll; never shown nor logged
  std::string userCode;         // what the player enters at the address
  std::string verificationUri;  // an http or https address
  double expiresInSeconds = 0;  // > 0
  double intervalSeconds = 0;   // > 0
};
struct DeviceCodeReply {
  std::optional<DeviceCode> code;  // empty when the reply is not a good one
  std::string error;               // why
};
DeviceCodeReply readDeviceCode(const HttpResponse& response);

// The answer to POST device/login_status.
enum class LoginPoll { Allowed, Pending, SlowDown, Refused, Expired, Failed };
struct LoginStatus {
  LoginPoll outcome = LoginPoll::Failed;
  std::string token;            // when Allowed: an isSendableToken
  double expiresInSeconds = 0;  // when Allowed: 0 when the reply gives none
  std::string error;            // when Failed: why
};
LoginStatus readLoginStatus(const HttpResponse& response);

// The request record for the reply to a Graph request or post: {type:"request", response (the
// body; absent when there is none), isError}. A reply that the Graph API answered with an error
// object is not an error of the request (its response says what went wrong); no reply, or a
// failed status without a Graph error object, is.
Table requestRecord(const HttpResponse& response);

}  // namespace kiln
