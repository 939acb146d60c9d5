#include "kiln/net/reachability.h"

#include <curl/curl.h>

#include <cctype>
#include <mutex>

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
  if (port.empty() || port.size() > 5) return false;
  for (unsigned char c : port)
    if (!std::isdigit(c)) return false;
  long value = std::stol(port);
  return value >= 1 && value <= 65535;
}

bool probeTcpConnect(const std::string& host, long timeoutMs) {
  if (!isHostAndPort(host)) return false;
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CURL* c = curl_easy_init();
  if (!c) return false;
  std::string url = "http://" + host + "/";
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_CONNECT_ONLY, 1L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, timeoutMs);
  bool connected = curl_easy_perform(c) == CURLE_OK;
  curl_easy_cleanup(c);
  return connected;
}

ReachabilityMonitor::ReachabilityMonitor(RunLoop& loop, ReachabilityConfig config,
                                         ReachabilityListener listener)
    : loop_(loop),
      config_(std::move(config)),
      listener_(std::move(listener)),
      alive_(std::make_shared<ReachabilityMonitor*>(this)) {
  if (!config_.probe) config_.probe = probeTcpConnect;
}

ReachabilityMonitor::~ReachabilityMonitor() {
  if (next_) loop_.timers().cancel(next_);
  alive_.reset();
  if (worker_.joinable()) worker_.join();
}

void ReachabilityMonitor::start() {
  if (!isHostAndPort(config_.host))
    log(LogLevel::Warn, "reachability: \"" + config_.host +
                            "\" is not a host or host:port; it counts as unreachable");
  probeNow();
}

void ReachabilityMonitor::probeNow() {
  next_ = 0;
  // The previous probe posted its result before this one was scheduled: the join is at once.
  if (worker_.joinable()) worker_.join();
  std::weak_ptr<ReachabilityMonitor*> alive = alive_;
  RunLoop& loop = loop_;
  loop.beginExternalWork();
  worker_ = std::thread(
      [alive, &loop, host = config_.host, timeout = config_.probeTimeoutMs, probe = config_.probe] {
        bool reachable = isHostAndPort(host) && probe(host, timeout);
        loop.post([alive, reachable] {
          if (auto self = alive.lock()) (*self)->onResult(reachable);
        });
        loop.endExternalWork();
      });
}

void ReachabilityMonitor::onResult(bool reachable) {
  next_ = loop_.timers().after(config_.intervalMs, [this] { probeNow(); });
  if (known_ && reachable == reachable_) return;
  known_ = true;
  reachable_ = reachable;
  if (listener_) listener_(reachable);
}

}  // namespace kiln
