// Reachability: whether a host can be reached, probed off the run loop's thread (through the
// platform's task runner) at start and then at an interval, with each change posted to the
// loop. Nothing on the loop ever waits for a probe. On the virtual clock a probe in flight is
// waited for before time moves on (external work), so a headless run sees its result at the moment
// a real one would.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "kiln/core/scheduler.h"
#include "kiln/net/background_work.h"

namespace kiln {

class RunLoop;
class TaskRunner;

// Asks whether `host` (a name or address, with ":port" or not; port 80 when absent) accepts a
// connection within `timeoutMs`. Runs on a worker thread.
using ReachabilityProbe = std::function<bool(const std::string& host, long timeoutMs)>;

// Whether `host` is a plain "name" or "name:port" (no scheme, path, user or spaces): only such
// a value is ever put into an address.
bool isHostAndPort(const std::string& host);

struct ReachabilityConfig {
  std::string host = {};
  double intervalMs = 30000;  // between the end of one probe and the start of the next
  long probeTimeoutMs = 1500;
  ReachabilityProbe probe = {};  // empty: the network's TCP connect (Network::watch)
};

// Receives the first result, then every change; always on the loop's thread.
using ReachabilityListener = std::function<void(bool reachable)>;

class ReachabilityMonitor {
 public:
  // A config without a probe counts every host as unreachable. The runner must outlive it.
  ReachabilityMonitor(RunLoop& loop, TaskRunner& runner, ReachabilityConfig config,
                      ReachabilityListener listener);
  // Waits for a probe in flight (bounded by its time-out); a result that arrives later is dropped.
  ~ReachabilityMonitor();
  ReachabilityMonitor(const ReachabilityMonitor&) = delete;
  ReachabilityMonitor& operator=(const ReachabilityMonitor&) = delete;

  // Starts the first probe now (a host that is not isHostAndPort counts as unreachable, logged).
  void start();
  // Probes now rather than at the end of the interval (the machine says it went on or off line);
  // while a probe is in flight, its answer stands for this one.
  void recheck();
  // The last result posted to the loop; false until the first.
  bool reachable() const { return reachable_; }
  bool known() const { return known_; }

 private:
  void probeNow();
  void onResult(bool reachable);

  RunLoop& loop_;
  ReachabilityConfig config_;
  ReachabilityListener listener_;
  TimerId next_ = 0;
  bool reachable_ = false;
  bool known_ = false;
  // Last: gone first, so a result still in flight is dropped, never delivered to a monitor gone.
  BackgroundWork work_;
};

}  // namespace kiln
