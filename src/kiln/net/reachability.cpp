/*
 * Runs a cycle of probe, result and timer: probeNow asks off the loop, onResult takes the answer
 * on the loop and sets the timer for the next probe. `next_` is nonzero only while that timer is
 * pending, which keeps a second probe from starting beside one in flight.
 */
#include "kiln/net/reachability.h"

#include <cctype>

#include "kiln/core/log.h"
#include "kiln/core/run_loop.h"

namespace kiln {

bool isHostAndPort(const std::string& host) {
  auto colon = host.find(':');
  std::string name = host.substr(0, colon);
  if (name.empty() || name.size() > 253) return false;
  for (unsigned char c : name)
    if (!std::isalnum(c) && c != '.' && c != '-') return false;
  if (colon == std::string::npos) return true;
  std::string port = host.substr(colon + 1);
  // Five digits at most, so stol cannot overflow; "70000" passes here and fails the range below.
  if (port.empty() || port.size() > 5) return false;
  for (unsigned char c : port)
    if (!std::isdigit(c)) return false;
  long value = std::stol(port);
  return value >= 1 && value <= 65535;
}

ReachabilityMonitor::ReachabilityMonitor(RunLoop& loop, TaskRunner& runner,
                                         ReachabilityConfig config, ReachabilityListener listener)
    : loop_(loop), config_(std::move(config)), listener_(std::move(listener)), work_(loop, runner) {
  if (!config_.probe) config_.probe = [](const std::string&, long) { return false; };
}

ReachabilityMonitor::~ReachabilityMonitor() {
  if (next_) loop_.timers().cancel(next_);
}

void ReachabilityMonitor::start() {
  if (!isHostAndPort(config_.host))
    log(LogLevel::Warn, "reachability: \"" + config_.host +
                            "\" is not a host or host:port; it counts as unreachable");
  probeNow();
}

void ReachabilityMonitor::recheck() {
  if (!next_) return;  // not started, or a probe in flight
  loop_.timers().cancel(next_);
  probeNow();
}

void ReachabilityMonitor::probeNow() {
  next_ = 0;
  // The worker gets copies of the settings and reads no member of the monitor.
  work_.run([this, host = config_.host, timeout = config_.probeTimeoutMs,
             probe = config_.probe]() -> std::function<void()> {
    bool reachable = isHostAndPort(host) && probe(host, timeout);
    // On the loop, and only while the monitor is there (its work goes with it).
    return [this, reachable] { onResult(reachable); };
  });
}

void ReachabilityMonitor::onResult(bool reachable) {
  // Set for unchanged results too, or the probing would stop after the first repeat.
  next_ = loop_.timers().after(config_.intervalMs, [this] { probeNow(); });
  // `known_` lets a first answer of false through, though it equals the starting value of
  // `reachable_`.
  if (known_ && reachable == reachable_) return;
  known_ = true;
  reachable_ = reachable;
  if (listener_) listener_(reachable);
}

}  // namespace kiln
