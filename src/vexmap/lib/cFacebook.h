// cFacebook: the app's Facebook client. It logs in asking for the publishing permission, logs
// out, sends Graph reads and posts (with the like, comment and wall-post shorthands) and turns
// every answer into one of three events: "onFBLogin" (a login or a logout), "onFBRequest" (a
// request or post that succeeded) and "onFBError" (everything that failed).
//
// On a device it stands on the engine's Facebook service. On the simulator, where there is no
// service, each operation makes the record the service would have sent and delivers it to
// onFBEvent after a random delay of min_time to max_time ms, through the engine's timers.
//
// The access token of a login travels in the session record to the listener, and nowhere else:
// no log line, trace line or file of this client shows it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "kiln/core/value.h"
#include "kiln/services/facebook.h"
#include "vexmap/lib/cLibEvents.h"

namespace vexmap {

class cFacebook : public cEventSource,
                  public cReceiver,
                  public std::enable_shared_from_this<cFacebook> {
 public:
  static constexpr const char* className = "cFacebook";
  // The configuration keys handed to the engine's service at load.
  static constexpr const char* graphBaseUrlKey = "Graph_BASE_URL";
  static constexpr const char* clientTokenKey = "Facebook_CLIENT_TOKEN";
  // The permission asked for at login.
  static constexpr const char* publishPermission = "publish_stream";
  // The simulated login's token: 36 lower-case letters.
  static constexpr const char* simulatedToken = "abcdefghijklmnopqrstuvwxyzabcdefghij";

  // The global object.
  static const std::shared_ptr<cFacebook>& get();
  // Hands the configuration's Graph address and client token to the engine's service (a
  // device only; the simulator has no service).
  static void load();

  std::string errorEventName = "onFBError";
  std::string loginEventName = "onFBLogin";
  std::string requestEventName = "onFBRequest";
  bool loggedIn = false;
  // The listener handed to the service: made on the first use of the service, then reused.
  std::optional<kiln::FacebookListener> fnClosure;
  // Simulator only, one-shot: the next simulated request or post answers an error, or the bare
  // value true.
  bool simulate_error = false;
  bool sim_bool_return = false;
  int min_time = 100;  // ms, bounds of a simulated answer's delay
  int max_time = 200;

  void login(const std::string& appId);
  // Does nothing (no event follows) when not logged in.
  void logout();
  // A Graph read; needs no login.
  void request(const std::string& path);
  // A Graph write with its parameters; throws "cFacebook - not logged in" when not logged in.
  void post(const std::string& path, const std::optional<kiln::Table>& params = std::nullopt);
  void like(const std::string& id);
  void comment(const std::string& id, const std::string& text);
  // A text is posted as the wall post's `message`; a record is posted as it stands.
  void postToWall(const std::variant<std::string, kiln::Table>& message);

  // Every record of the service, and every simulated one.
  void onFBEvent(const kiln::Value& event);

 protected:
  cMethod classMethod(std::string_view name) override;

 private:
  void prv_onSession(kiln::Table event);
  void prv_onRequest(kiln::Table event);
  // Delivers a simulated record to onFBEvent after the random delay.
  void prv_simulate(kiln::Table record);
  // The simulated answer's JSON text: an error, the bare true (both one-shot) or `plain`.
  std::string prv_simulatedResponse(const kiln::Table& error, const kiln::Table& plain);
  void prv_send(kiln::Table event, const std::string& name);
  // The engine's service, the device form of each operation.
  void prv_serviceLogin(const std::string& appId);
  void prv_serviceLogout();
  void prv_serviceRequest(const std::string& path, const std::string& method,
                          const kiln::Table& params);
  const kiln::FacebookListener& prv_listener();
};

}  // namespace vexmap
