// The Graph API's answers: whatever the body and the status, reading a device-login answer, a
// login-status answer or a request's reply never crashes and reads the same twice; what is
// taken from an answer is what the service may use (an address for the browser, positive
// times, a token that can travel in a header).
#include <cstddef>
#include <cstdint>
#include <string>

#include "kiln/device/device.h"
#include "kiln/net/http.h"
#include "kiln/services/facebook_graph.h"
#include "max_len.h"

// A status byte, then a body as large as the HTTP reader lets a reply be.
FUZZ_MAX_LEN(1 + kiln::HttpLimits{}.maxBodyBytes)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte picks the status and whether a reply came at all; the rest is the body.
  kiln::HttpResponse response;
  response.replied = (data[0] & 0x80) == 0;
  static const long statuses[] = {200, 400, 404, 500};
  response.status = response.replied ? statuses[data[0] & 0x03] : 0;
  response.body.assign(reinterpret_cast<const char*>(data + 1), size - 1);

  kiln::DeviceCodeReply code = kiln::readDeviceCode(response);
  if (code.code.has_value() != kiln::readDeviceCode(response).code.has_value()) __builtin_trap();
  if (code.code) {
    if (!kiln::isOpenableUrl(code.code->verificationUri)) __builtin_trap();
    if (!(code.code->expiresInSeconds > 0) || !(code.code->intervalSeconds > 0)) __builtin_trap();
    if (code.code->code.empty() || code.code->userCode.empty()) __builtin_trap();
  } else if (code.error.empty()) {
    __builtin_trap();
  }

  kiln::LoginStatus status = kiln::readLoginStatus(response);
  if (status.outcome != kiln::readLoginStatus(response).outcome) __builtin_trap();
  if (status.outcome == kiln::LoginPoll::Allowed && !kiln::isSendableToken(status.token))
    __builtin_trap();
  if (status.outcome != kiln::LoginPoll::Allowed && !status.token.empty()) __builtin_trap();
  if (status.outcome == kiln::LoginPoll::Failed && status.error.empty()) __builtin_trap();

  kiln::Table record = kiln::requestRecord(response);
  if (!record.get("isError").isBool()) __builtin_trap();
  if (!response.replied && !record.get("isError").asBool()) __builtin_trap();
  return 0;
}
