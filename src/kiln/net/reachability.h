// Reachability: whether a host can be reached, probed off the run loop's thread at start and
// then at an interval, with each change posted to the loop. Nothing on the loop ever waits for
// a probe. On the virtual clock a probe in flight is waited for before time moves on (external
// work), so a headless run sees its result at the moment a real one would.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "kiln/core/scheduler.h"

namespace kiln {

class RunLoop;

// Asks whether `host` (a name or address, with ":port" or not; port 80 when absent) accepts a
// connection within `timeoutMs`. Runs on the probe's thread.
using ReachabilityProbe = std::function<bool(const std::string& host, long timeoutMs)>;

// A TCP connect to the host.
bool probeTcpConnect(const std::string& host, long timeoutMs);

// Whether `host` is a plain "name" or "name:port" (no scheme, path, user or spaces): only such
// a value is ever put into an address.
bool isHostAndPort(const std::string& host);

struct ReachabilityConfig {
  std::string host;
  double intervalMs = 30000;  // between the end of one probe and the start of the next
  long probeTimeoutMs = 1500;
  ReachabilityProbe probe;  // empty: probeTcpConnect
};

// Receives the first result, then every change; always on the loop's thread.
using ReachabilityListener = std::function<void(bool reachable)>;

class ReachabilityMonitor {
 public:
  ReachabilityMonitor(RunLoop& loop, ReachabilityConfig config, ReachabilityListener listener);
  // Waits for a probe in flight (bounded by its time-out); a result that arrives later is dropped.
  ~ReachabilityMonitor();
  ReachabilityMonitor(const ReachabilityMonitor&) = delete;
  ReachabilityMonitor& operator=(const ReachabilityMonitor&) = delete;

  // Starts the first probe now (a host that is not isHostAndPort counts as unreachable, logged).
  void start();
  // The last result posted to the loop; false until the first.
  bool reachable() const { return reachable_; }
  bool known() const { return known_; }

 private:
  void probeNow();
  void onResult(bool reachable);

  RunLoop& loop_;
  ReachabilityConfig config_;
  ReachabilityListener listener_;
  std::thread worker_;
  TimerId next_ = 0;
  bool reachable_ = false;
  bool known_ = false;
  // Held weakly by results in flight, so one that outlives the monitor is dropped.
  std::shared_ptr<ReachabilityMonitor*> alive_;
};

}  // namespace kiln
