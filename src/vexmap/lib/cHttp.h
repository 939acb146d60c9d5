// cHttp: the app's one HTTP client. It fetches a URL with a fixed set of request headers and a
// User-Agent chosen for the platform, and keeps whether the network can be reached, following
// the engine's reachability reports for reachableDomain.
//
// Requests run off the loop's thread and their answers arrive on it, in a later turn: nothing
// here holds the loop while the network is slow. A request never waits for ever: the engine's
// limits apply (connect 2 s, whole request 4 s,
// replies over 1 MiB count as no reply). The configuration keys Http_CONNECT_TIMEOUT_MS and
// Http_TIMEOUT_MS change the two time-outs for a run.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "kiln/core/value.h"

namespace kiln {
class ReachabilityMonitor;
}

namespace vexmap {

class cHttp {
 public:
  static constexpr const char* accept =
      "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
  static constexpr const char* acceptLanguage = "en-GB,en-US;q=0.8,en;q=0.6";
  static constexpr const char* connectTimeoutKey = "Http_CONNECT_TIMEOUT_MS";
  static constexpr const char* timeoutKey = "Http_TIMEOUT_MS";

  // The client's values for this run.
  struct State {
    // The host (or host:port) whose reachability stands for the network's; the configuration's
    // reachableDomain, set by init.
    std::string reachableDomain;
    bool isNetReachable = false;
    bool testMode = false;
    std::optional<std::string> forceUserAgent;  // for the next request only
    std::optional<std::string> userAgent;       // computed once, then cached
    bool loaded = false;
    const kiln::ReachabilityMonitor* monitor = nullptr;  // the engine's watch, ended with the run

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State();
  };
  static State& state();

  // The simulator's agents by platform name.
  static const std::map<std::string, std::string> userAgents;

  // Loads the module (runs init once).
  static void load();
  // Reads reachableDomain and the time-outs from the configuration and starts the engine's
  // reachability monitor, whose reports go to netWorkListener. Never waits for a probe.
  static void init();
  // A GET of "/" on reachableDomain: reachable when any reply came back. The answer is kept in
  // isNetReachable and handed to `done` (if given) on the loop, in a later turn.
  static void checkConnectivity(std::function<void(bool)> done = {});
  // A reachability report: a record with `isReachable`.
  static void netWorkListener(const kiln::Table& event);
  // The reply body, or nothing when there was no reply or its declared length is 0.
  using Reply = std::function<void(const std::optional<std::string>& body)>;
  // Sends a GET with the headers (and the agent) of this moment and hands its body to `done` on
  // the loop, in a later turn. An empty url is a programming error.
  static void get(const std::string& url, Reply done);
  static std::string getUserAgent();
  // The agent for a platform, as getUserAgent computes it (without the cache).
  static std::string prv_buildUserAgent(const std::string& platform, const std::string& version,
                                        const std::string& model, bool simulator);
};

}  // namespace vexmap
