/*
 * Logs a player in with the flow for devices and sends requests to the Graph API, telling the app
 * of each outcome through a listener. A login posts for a code, shows it in a prompt while the
 * browser opens, then polls on a timer until the answer is final or the code expires. Callbacks
 * hold the state weakly, and those of a login's posts also carry its generation, so replies that
 * outlived their login do nothing. Once allowed, the token is kept in memory and goes with later
 * requests. Records reach the listener on a later turn of the loop.
 */
#include "kiln/services/facebook.h"

#include <algorithm>
#include <optional>

#include "kiln/core/log.h"
#include "kiln/device/device.h"
#include "kiln/engine.h"
#include "kiln/net/form.h"
#include "kiln/services/facebook_graph.h"
#include "kiln/services/facebook_prompt.h"

namespace kiln {
namespace {

Table sessionRecord(const std::string& phase) {
  return Table{{"type", "session"}, {"phase", phase}};
}

Table loginFailed(const std::string& why) {
  Table record = sessionRecord("loginFailed");
  record.set("error", why);
  return record;
}

// The record for a request that was refused before it was sent.
Table failedRequest(const std::string& why) {
  return Table{{"type", "request"}, {"isError", true}, {"error", why}};
}

// Comma-separated with none at the ends: "a" and "b" give "a,b", and an empty list gives "".
std::string joinScope(const std::vector<std::string>& permissions) {
  std::string scope;
  for (const auto& p : permissions) scope += (scope.empty() ? "" : ",") + p;
  return scope;
}

// A login for devices under way: from the first request to its outcome.
struct Login {
  std::string appToken;  // "APPID|CLIENT_TOKEN", sent in the body only
  std::string code;      // the device code polled with
  // Starts from the server's figure and only grows while this login lasts.
  double intervalMs = 0;
  double deadline = 0;  // clock time at which the code expires
  // 0 while no timer is pending, as when a poll's reply is awaited.
  TimerId poll = 0;
  std::unique_ptr<FacebookPrompt> prompt;
};

}  // namespace

// ---- State ----

struct FacebookService::Impl {
  explicit Impl(Engine& e) : engine(e) {}

  Engine& engine;
  FacebookConfig config;
  FacebookListener listener;
  std::string token;  // "" while there is no session; held here only
  // Filled by startLogin and emptied by dropLogin; handlers that use it run only while it is set.
  std::optional<Login> login;
  // Bumped whenever a login ends, so that a reply to an older one is dropped.
  std::uint64_t loginGeneration = 0;
  // Held weakly by replies and deliveries in flight; one that outlives the service is dropped.
  std::shared_ptr<Impl*> alive = std::make_shared<Impl*>(this);

  void deliver(Table record);
  std::optional<std::string> graphUrl(const std::string& path, std::string* why) const;
  void post(const std::string& path, FormFields fields,
            std::function<void(Impl&, const HttpResponse&)> then);

  void startLogin(const std::string& appId, const std::vector<std::string>& permissions);
  void onDeviceCode(const HttpResponse& response);
  void schedulePoll();
  void pollNow();
  void onLoginStatus(const HttpResponse& response);
  void endLogin(Table record);
  void dropLogin();
};

// Always later than the call, on the loop's thread, to the listener of the moment it was made.
void FacebookService::Impl::deliver(Table record) {
  std::weak_ptr<Impl*> weak = alive;
  // The listener is copied into the closure, so one set later does not receive this record. An
  // empty listener is allowed: the record is then dropped.
  engine.timers().defer([weak, to = listener, record] {
    if (weak.lock() && to) to(record);
  });
}

std::optional<std::string> FacebookService::Impl::graphUrl(const std::string& path,
                                                           std::string* why) const {
  std::string base = config.graphBaseUrl;
  // The path is appended at the end and a GET adds its own "?", so an address that already has a
  // query or a fragment cannot serve as the base.
  if (!isOpenableUrl(base) || base.find_first_of("?#") != std::string::npos) {
    *why = "the Graph address is not set to an http or https address";
    return std::nullopt;
  }
  if (!isGraphPath(path)) {
    *why = "not a Graph path: only letters, digits, \"_\", \"-\" and \"/\" may be sent";
    return std::nullopt;
  }
  // Exactly one slash is added when missing: a base ending in "/api" and the path "me" end in
  // "/api/me".
  if (base.back() != '/') base += '/';
  return base + path;
}

// A POST of the login for devices; `then` runs on the loop with the reply while the service
// lives and the same login is under way.
void FacebookService::Impl::post(const std::string& path, FormFields fields,
                                 std::function<void(Impl&, const HttpResponse&)> then) {
  std::string why;
  std::optional<std::string> url = graphUrl(path, &why);
  std::weak_ptr<Impl*> weak = alive;
  // Taken now and compared when the reply comes. If a login at generation 0 is replaced, the new
  // one runs at 1, and a late reply carrying 0 is dropped although a login is under way.
  std::uint64_t generation = loginGeneration;
  auto done = [weak, generation, then](const HttpResponse& response) {
    auto self = weak.lock();
    if (!self || (*self)->loginGeneration != generation || !(*self)->login) return;
    then(**self, response);
  };
  // A refused address takes the route of a failed reply, on a later turn, so the handlers need no
  // second error path and never run inside the caller.
  if (!url) {
    HttpResponse refused;
    refused.error = why;
    engine.timers().defer([done, refused] { done(refused); });
    return;
  }
  engine.net().requestAsync(
      HttpRequest{.url = *url,
                  .headers = {{"Content-Type", "application/x-www-form-urlencoded"},
                              {"Accept", "application/json"}},
                  .method = "POST",
                  .body = formEncode(fields)},
      std::move(done));
}

// ---- Login for devices ----

void FacebookService::Impl::startLogin(const std::string& appId,
                                       const std::vector<std::string>& permissions) {
  if (appId.empty() || config.clientToken.empty()) {
    log(LogLevel::Warn, "facebook: login needs the application id and the client token");
    deliver(loginFailed("the application id or the client token is not set"));
    return;
  }
  // Must be set before the post, whose reply is ignored when no login is under way.
  login.emplace();
  login->appToken = appId + "|" + config.clientToken;
  log(LogLevel::Debug, "facebook: starting the login for devices");
  post("device/login", {{"access_token", login->appToken}, {"scope", joinScope(permissions)}},
       [](Impl& self, const HttpResponse& r) { self.onDeviceCode(r); });
}

void FacebookService::Impl::onDeviceCode(const HttpResponse& response) {
  DeviceCodeReply reply = readDeviceCode(response);
  if (!reply.code) {
    log(LogLevel::Warn, "facebook: the login could not start: " + reply.error);
    endLogin(loginFailed(reply.error));
    return;
  }
  const DeviceCode& code = *reply.code;
  login->code = code.code;
  // The server's seconds become milliseconds, but never less than the minimum, so a tiny or zero
  // interval cannot make the polls run on without a pause.
  login->intervalMs = std::max(code.intervalSeconds * 1000, kMinPollIntervalMs);
  // In the clock's milliseconds: a code good for 420 seconds that arrives at 10000 expires at
  // 430000.
  login->deadline = engine.now() + code.expiresInSeconds * 1000;
  std::weak_ptr<Impl*> weak = alive;
  // The prompt belongs to the login and goes with it, so each way a login ends also takes it off
  // the stage.
  login->prompt =
      std::make_unique<FacebookPrompt>(engine.stage(), code.verificationUri, code.userCode, [weak] {
        auto self = weak.lock();
        if (!self || !(*self)->login) return;
        log(LogLevel::Info, "facebook: the login was cancelled");
        (*self)->endLogin(sessionRecord("loginCancelled"));
      });
  engine.device().openUrl(code.verificationUri);
  schedulePoll();
}

void FacebookService::Impl::schedulePoll() {
  std::weak_ptr<Impl*> weak = alive;
  // One timer for one poll. The next is set only after the reply has been read, so polls do not
  // overlap however slow the network is.
  login->poll = engine.timers().after(login->intervalMs, [weak] {
    if (auto self = weak.lock(); self && (*self)->login) (*self)->pollNow();
  });
}

void FacebookService::Impl::pollNow() {
  // This timer has fired, so its id is cleared and dropLogin will not try to cancel it.
  login->poll = 0;
  // Expiry is noticed here, at the first poll due at or after the deadline, and saves sending a
  // code that has run out.
  if (engine.now() >= login->deadline) {
    log(LogLevel::Info, "facebook: the login code expired");
    endLogin(sessionRecord("loginExpired"));
    return;
  }
  post("device/login_status", {{"access_token", login->appToken}, {"code", login->code}},
       [](Impl& self, const HttpResponse& r) { self.onLoginStatus(r); });
}

// Each outcome either schedules one more poll or ends the login. After endLogin `login` is empty,
// so nothing may touch it before returning.
void FacebookService::Impl::onLoginStatus(const HttpResponse& response) {
  LoginStatus status = readLoginStatus(response);
  switch (status.outcome) {
    case LoginPoll::Pending: schedulePoll(); return;
    case LoginPoll::SlowDown:
      // The longer interval stays for the rest of this login, and each further request to slow
      // down adds another step.
      login->intervalMs += kSlowDownStepSeconds * 1000;
      schedulePoll();
      return;
    case LoginPoll::Allowed: {
      // Stored before the record is delivered, so the listener can already send requests with the
      // session.
      token = status.token;
      log(LogLevel::Info, "facebook: logged in");
      Table record = sessionRecord("login");
      record.set("token", status.token);
      record.set("expiration", status.expiresInSeconds);
      endLogin(record);
      return;
    }
    case LoginPoll::Refused:
      log(LogLevel::Info, "facebook: the player refused the login");
      endLogin(sessionRecord("loginCancelled"));
      return;
    case LoginPoll::Expired:
      log(LogLevel::Info, "facebook: the login code expired");
      endLogin(sessionRecord("loginExpired"));
      return;
    case LoginPoll::Failed:
      log(LogLevel::Warn, "facebook: the login failed: " + status.error);
      endLogin(loginFailed(status.error));
      return;
  }
}

// Every outcome ends here: the prompt goes, and the record follows.
void FacebookService::Impl::endLogin(Table record) {
  dropLogin();
  deliver(std::move(record));
}

// Ends a login without telling anyone; endLogin adds the record. The timer is cancelled first, as
// its id goes with the login.
void FacebookService::Impl::dropLogin() {
  if (!login) return;
  if (login->poll) engine.timers().cancel(login->poll);
  login.reset();  // removes the prompt
  ++loginGeneration;
}

// ---- The service ----

FacebookService::FacebookService(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {}

// Defined here because destroying the pointer needs the complete Impl. Timers and replies still
// pending then find `alive` gone and do nothing.
FacebookService::~FacebookService() = default;

// Read at the time of use: a new Graph address counts from the next post or request, while the
// client token is fixed for a login when it starts.
void FacebookService::configure(FacebookConfig config) {
  impl_->config = std::move(config);
}

const FacebookConfig& FacebookService::config() const {
  return impl_->config;
}

void FacebookService::setListener(FacebookListener listener) {
  impl_->listener = std::move(listener);
}

// A login already under way is dropped with no record. The listener is set before the start,
// because a start that fails at once already delivers to it. A token from an earlier session stays
// until the new login is allowed.
void FacebookService::login(const std::string& appId, const std::vector<std::string>& permissions,
                            FacebookListener listener) {
  impl_->dropLogin();
  impl_->listener = std::move(listener);
  impl_->startLogin(appId, permissions);
}

// Forgets the token on this side only; nothing is sent. The record is delivered even when there
// was no session.
void FacebookService::logout() {
  impl_->dropLogin();
  impl_->token.clear();
  log(LogLevel::Info, "facebook: logged out");
  impl_->deliver(sessionRecord("logout"));
}

void FacebookService::request(const std::string& path, const std::string& method,
                              const Table& params) {
  std::string verb = method.empty() ? "GET" : method;
  std::string why;
  std::optional<std::string> url = impl_->graphUrl(path, &why);
  // The comparison is exact, so "get" is refused. A bad address keeps its own reason, as this test
  // is then skipped.
  if (url && verb != "GET" && verb != "POST") {
    why = "only GET and POST are sent to the Graph API";
    url.reset();
  }
  if (!url) {
    log(LogLevel::Warn, "facebook: a request was not sent: " + why);
    impl_->deliver(failedRequest(why));
    return;
  }
  HttpRequest request{.url = *url, .headers = {{"Accept", "application/json"}}, .method = verb};
  // The token travels in a header, never in the address: every address is traced and logged.
  if (!impl_->token.empty())
    request.headers.emplace_back("Authorization", "Bearer " + impl_->token);
  std::string fields = formEncode(graphFields(params));
  // The same encoded fields go in the body of a POST or the query of a GET; a GET without fields
  // gets no "?".
  if (verb == "POST") {
    request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    request.body = std::move(fields);
  } else if (!fields.empty()) {
    request.url += "?" + fields;
  }
  log(LogLevel::Debug, "facebook: " + verb + " " + path);
  std::weak_ptr<Impl*> weak = impl_->alive;
  // Not tied to the login generation: a reply still arrives after a logout or a new login, and
  // goes to the listener set when it comes.
  impl_->engine.net().requestAsync(std::move(request), [weak](const HttpResponse& response) {
    if (auto self = weak.lock()) (*self)->deliver(requestRecord(response));
  });
}

bool FacebookService::hasSession() const {
  return !impl_->token.empty();
}

// True from the first post on, before there is a code to show, and possibly together with
// hasSession when a player logs in again.
bool FacebookService::loggingIn() const {
  return impl_->login.has_value();
}

}  // namespace kiln
