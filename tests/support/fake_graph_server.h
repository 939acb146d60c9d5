// A fake Graph API on 127.0.0.1, for tests of the Facebook service and of the app above it.
//
// It plays the login for devices and the few Graph calls the app makes, and records every
// request it receives. Each canned reply can be replaced by a test.
//
//   kiln::testing::FakeGraphServer graph;          // serving from here on; stops at the end
//   graph.pollsBeforeAnswer = 2;                   // two "not yet" answers to the polls
//   graph.loginOutcome = FakeGraphServer::Login::Allow;
//   services.facebook().configure({.graphBaseUrl = graph.baseUrl(), .clientToken = "client"});
//   graph.replace("POST", "me/feed", FakeGraphServer::graphError("(#506) Duplicate status
//   message")); graph.stallOn("GET", "me");                    // no reply until the test ends
//   graph.received("me/feed")                      // what was sent: method, path, params, headers
//
// Routes (paths without the leading "/"):
//   POST device/login         -> {code, user_code, verification_uri, expires_in, interval}
//   POST device/login_status  -> "pending" (error subcode 1349174) for the first
//                                pollsBeforeAnswer polls, then by loginOutcome: {access_token,
//                                expires_in}, refused (1349173) or expired (1349152)
//   GET  me/permissions       -> {data:[{installed:1, publish_stream:1}]}, or without
//                                publish_stream when publishGranted is false
//   GET  me                   -> {id, username, name, link}
//   POST ID/comments          -> {id: "ID_comment"}
//   POST ID/likes             -> true
//   POST me/feed              -> {id: "<user id>_post"}
// The me/... and ID/... routes want "Authorization: Bearer <token>" with the token issued (a
// Graph error, status 400, otherwise); anything else is a Graph error with status 404.
#pragma once

#include <httplib.h>

#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "kiln/core/json.h"
#include "kiln/core/value.h"
#include "support/local_server.h"

namespace kiln::testing {

class FakeGraphServer {
 public:
  enum class Login { Allow, Refuse, Expire };

  struct Reply {
    int status = 200;
    std::string body = {};
    std::string contentType = "application/json";
    bool stall = false;  // no reply at all until the server stops
  };

  struct Received {
    std::string method;
    std::string path;                                // without the leading "/"
    std::multimap<std::string, std::string> params;  // query and form body, decoded
    httplib::Headers headers;
    std::string target;  // the request line's target, query included, as sent
    std::string body;
    std::optional<std::string> header(const std::string& name) const {
      auto it = headers.find(name);
      if (it == headers.end()) return std::nullopt;
      return it->second;
    }
    std::string param(const std::string& name) const {
      auto it = params.find(name);
      return it == params.end() ? "" : it->second;
    }
  };

  // The script of the login for devices, and the identity it hands out.
  int pollsBeforeAnswer = 2;
  Login loginOutcome = Login::Allow;
  bool publishGranted = true;
  std::string token = "fake-access-token-0123456789";
  std::string deviceCode = "fake-device-code";
  std::string userCode = "QX7-KT2";
  std::string verificationUri = "https://login.example.com/device";
  double intervalSeconds = 5;
  double expiresInSeconds = 420;
  std::string userId = "100001";

  FakeGraphServer() {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { serve(req, res); };
    server_.server().Get(".*", handler);
    server_.server().Post(".*", handler);
    server_.server().Delete(".*", handler);
    server_.start();
  }
  // Stops serving before what the handlers use goes.
  ~FakeGraphServer() { server_.stop(); }

  // "http://127.0.0.1:PORT/": the value for Graph_BASE_URL.
  std::string baseUrl() const { return server_.url("/"); }
  LocalServer& local() { return server_; }

  // Replaces the reply to `method` `path` (a regular expression over the path) from now on.
  void replace(const std::string& method, const std::string& path, Reply reply) {
    std::lock_guard lock(mutex_);
    replaced_.push_back({method, std::regex(path), std::move(reply)});
  }
  void stallOn(const std::string& method, const std::string& path) {
    replace(method, path, Reply{.stall = true});
  }

  // Canned bodies for replace().
  static Reply graphError(const std::string& message, const std::string& type = "OAuthException",
                          int code = 506, int status = 400) {
    return {status, R"({"error":{"message":)" + quoted(message) + R"(,"type":)" + quoted(type) +
                        R"(,"code":)" + std::to_string(code) + "}}"};
  }
  static Reply notJson() { return {200, "<html>Service Unavailable</html>", "text/html"}; }
  static Reply json(std::string body, int status = 200) { return {status, std::move(body)}; }

  // Every request received so far, in order; or those for one path.
  std::vector<Received> received() {
    std::lock_guard lock(mutex_);
    return received_;
  }
  std::vector<Received> received(const std::string& path) {
    std::vector<Received> out;
    for (auto& r : received())
      if (r.path == path) out.push_back(r);
    return out;
  }

 private:
  struct Replaced {
    std::string method;
    std::regex path;
    Reply reply;
  };

  static std::string quoted(const std::string& text) { return toJson(Value(text)); }

  void serve(const httplib::Request& req, httplib::Response& res) {
    Received got{req.method, req.path.substr(1), {}, req.headers, req.target, req.body};
    for (const auto& [k, v] : req.params) got.params.emplace(k, v);
    std::optional<Reply> reply;
    {
      std::lock_guard lock(mutex_);
      received_.push_back(got);
      for (auto it = replaced_.rbegin(); it != replaced_.rend() && !reply; ++it)
        if (it->method == got.method && std::regex_match(got.path, it->path)) reply = it->reply;
      if (!reply) reply = canned(got);
    }
    if (reply->stall) {
      server_.stall();
      return;
    }
    res.status = reply->status;
    res.set_content(reply->body, reply->contentType.c_str());
  }

  static Reply loginError(long subcode, const std::string& message) {
    return {400, R"({"error":{"message":)" + quoted(message) +
                     R"(,"type":"OAuthException","code":31,"error_subcode":)" +
                     std::to_string(subcode) + "}}"};
  }

  // Called with the mutex held.
  Reply canned(const Received& got) {
    const std::string& path = got.path;
    if (got.method == "POST" && path == "device/login")
      return json(R"({"code":)" + quoted(deviceCode) + R"(,"user_code":)" + quoted(userCode) +
                  R"(,"verification_uri":)" + quoted(verificationUri) + R"(,"expires_in":)" +
                  formatNumber(expiresInSeconds) + R"(,"interval":)" +
                  formatNumber(intervalSeconds) + "}");
    if (got.method == "POST" && path == "device/login_status") return pollAnswer();
    static const std::regex objectPath("[A-Za-z0-9_]+/(comments|likes)");
    bool known =
        (got.method == "GET" && (path == "me/permissions" || path == "me")) ||
        (got.method == "POST" && (path == "me/feed" || std::regex_match(path, objectPath)));
    if (!known) return graphError("Unknown path components: /" + path, "OAuthException", 2500, 404);
    if (got.header("Authorization") != "Bearer " + token)
      return graphError(
          "An active access token must be used to query information about the "
          "current user.",
          "OAuthException", 2500);
    if (path == "me/permissions")
      return json(publishGranted ? R"({"data":[{"installed":1,"publish_stream":1}]})"
                                 : R"({"data":[{"installed":1}]})");
    if (path == "me")
      return json(R"({"id":)" + quoted(userId) +
                  R"(,"username":"nagged.driver","name":"Nagged Driver",)"
                  R"("link":"https://facebook.example.com/nagged.driver"})");
    if (path == "me/feed") return json(R"({"id":)" + quoted(userId + "_post") + "}");
    if (path.ends_with("/likes")) return json("true");
    return json(R"({"id":)" + quoted(path.substr(0, path.find('/')) + "_comment") + "}");
  }

  Reply pollAnswer() {
    if (++polls_ <= pollsBeforeAnswer) return loginError(1349174, "authorization pending");
    switch (loginOutcome) {
      case Login::Allow:
        return json(R"({"access_token":)" + quoted(token) + R"(,"expires_in":5183944})");
      case Login::Refuse: return loginError(1349173, "the user declined the login");
      case Login::Expire: return loginError(1349152, "the device code has expired");
    }
    return {500, ""};
  }

  LocalServer server_;
  std::mutex mutex_;
  std::vector<Replaced> replaced_;
  std::vector<Received> received_;
  int polls_ = 0;
};

}  // namespace kiln::testing
