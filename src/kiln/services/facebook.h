// The Facebook service: the Graph API over HTTPS, with the Graph API's login for devices.
//
// Login shows a prompt of the service's own in the stage's popups layer (the address to visit
// and the code to enter there, and a Cancel control), opens the address in the browser, and
// polls the Graph API at the interval it asks for until the player has allowed the login,
// refused it or let the code expire. Requests and posts carry the access token in a header or
// in the POST body, never in the address (every address is traced as `http`).
//
// The access token is held in memory only: it is never logged, traced or written to a file,
// and logout forgets it.
//
// Owned by the run's kiln::Services (services.h). Every record goes to the listener on the loop's
// thread, always later than the call that caused it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kiln/core/value.h"

namespace kiln {

class Engine;

struct FacebookConfig {
  std::string graphBaseUrl;  // config key Graph_BASE_URL, e.g. "https://graph.example.com/"
  std::string clientToken;   // config key Facebook_CLIENT_TOKEN (device login needs APPID|TOKEN)
};

// Records delivered to the listener:
//  session: {type:"session", phase:"login", token, expiration}   (login allowed)
//           {type:"session", phase:"logout"}
//           {type:"session", phase:"loginFailed"|"loginCancelled"|"loginExpired"} (no token)
//           `expiration`: the seconds the token lasts, as the server said (0: not said);
//           a failed phase may carry `error`: why, in plain words (never the token).
//           "loginCancelled" is both a Cancel tap and a refusal by the player.
//  request: {type:"request", response: raw reply text (absent when none), isError: bool}
//           a request that was not sent (a refused path, no configuration) carries `error`
using FacebookListener = std::function<void(const Value& record)>;

class FacebookService {
 public:
  // Automation ids of the login prompt and its Cancel control.
  static constexpr const char* kPromptId = "facebookLogin";
  static constexpr const char* kCancelId = "facebookCancel";
  // The slowest the service ever polls for a login (a server asking for less is not heeded).
  static constexpr double kMinPollIntervalMs = 1000;

  explicit FacebookService(Engine& engine);
  ~FacebookService();
  FacebookService(const FacebookService&) = delete;
  FacebookService& operator=(const FacebookService&) = delete;

  void configure(FacebookConfig config);
  const FacebookConfig& config() const;

  // Sets the listener without logging in: requests need no login, and their records go to the
  // listener last given here or to login. (Added beside login's own listener so that a request
  // made before any login is not lost.)
  void setListener(FacebookListener listener);

  // Starts the device login for the application `appId` asking for `permissions`. A login
  // already under way is ended first (its prompt removed, no record for it).
  void login(const std::string& appId, const std::vector<std::string>& permissions,
             FacebookListener listener);
  // Forgets the token (and ends a login under way); delivers the "logout" session record.
  void logout();
  // Sends a Graph request: `method` "GET" (parameters in the query) or "POST" (parameters in
  // the form body); delivers a request record. A path outside the Graph path alphabet (letters,
  // digits, "_", "-", "/"), empty, absolute or holding ".." is not sent: an error record.
  void request(const std::string& path, const std::string& method, const Table& params);
  bool hasSession() const;

  // Whether a login is under way (its prompt on show).
  bool loggingIn() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kiln
