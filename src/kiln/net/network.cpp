/*
 * Joins the HTTP calls, the image downloads and the reachability monitors to one run loop, its log
 * and its trace. Work done elsewhere comes back as a function run on the loop, and only there is
 * it logged, traced and handed to the caller. Requests and downloads leave with the limits from
 * sending(), which adds the loopback rule of the virtual clock; watch() applies that rule to
 * probes by swapping the probe.
 */
#include "kiln/net/network.h"

#include "kiln/core/log.h"
#include "kiln/core/run_loop.h"
#include "kiln/core/trace.h"
#include "kiln/net/loopback.h"

namespace kiln {

Network::Network(RunLoop& loop, Trace& trace, Platform platform)
    : loop_(loop),
      trace_(trace),
      transport_(*platform.http),
      tasks_(*platform.tasks),
      loopbackOnly_(loop.clock().isVirtual()),
      requests_(std::make_unique<BackgroundWork>(loop, tasks_)),
      downloader_(std::make_unique<ImageDownloader>(loop, platform)) {
  // A platform that hears of the machine going on or off line (a browser's online and offline
  // events) has every monitor ask again at once, not at the end of its interval.
  transport_.setReachabilityChanged([this] {
    for (const auto& monitor : monitors_) monitor->recheck();
  });
}

Network::~Network() {
  // The callback holds `this` and walks the monitors, so it is taken back before any member is
  // destroyed.
  transport_.setReachabilityChanged({});
}

HttpLimits Network::sending() const {
  HttpLimits limits = limits_;
  // The caller's limits can add the loopback rule but cannot lift it on the virtual clock.
  limits.loopbackOnly = limits.loopbackOnly || loopbackOnly_;
  return limits;
}

HttpResponse Network::request(const HttpRequest& request) {
  HttpResponse response = httpRequest(transport_, request, sending());
  if (!response.replied)
    log(LogLevel::Warn, "http: no reply from " + request.url + ": " + response.error);
  traced(request.method, request.url, response.status);
  return response;
}

void Network::requestAsync(HttpRequest request, HttpDone done) {
  if (transport_.runsRequestsItself()) {
    // The limits are copied now, on the loop: a later setLimits does not change a request already
    // handed over.
    requests_->start([this, request = std::move(request), done = std::move(done),
                      limits = sending()](BackgroundWork::Finish finish) -> std::function<void()> {
      HttpCallId call = startHttpRequest(
          transport_, request, limits,
          [this, finish, method = request.method, url = request.url,
           done](const HttpResponse& response) { finish(delivery(method, url, done, response)); });
      // 0 means refused: `finish` has already been called with the reason, and there is nothing to
      // cancel.
      if (!call) return {};
      return [this, call] { transport_.cancel(call); };
    });
    return;
  }
  // A transport that does not run requests itself blocks in httpRequest, so the wait is moved to
  // the task runner and only the delivery returns to the loop.
  requests_->run([this, request = std::move(request), done = std::move(done),
                  limits = sending()]() -> std::function<void()> {
    return delivery(request.method, request.url, done, httpRequest(transport_, request, limits));
  });
}

// On the loop: the log and the trace are the loop's; the network outlives the delivery.
std::function<void()> Network::delivery(const std::string& method, const std::string& url,
                                        const HttpDone& done, const HttpResponse& response) {
  return [this, method, url, done, response] {
    if (!response.replied)
      log(LogLevel::Warn, "http: no reply from " + url + ": " + response.error);
    traced(method, url, response.status);
    if (done) done(response);
  };
}

void Network::traced(const std::string& method, const std::string& url, long status) {
  trace_.write("http",
               Table{{"method", method}, {"url", url}, {"status", static_cast<double>(status)}});
}

HttpResponse Network::get(const std::string& url, const HttpHeaders& headers) {
  return request(HttpRequest{.url = url, .headers = headers});
}

void Network::downloadImage(const std::string& url, const std::string& path, DownloadDone done) {
  downloader_->start(
      url, path,
      [this, done = std::move(done)](const DownloadResult& result) {
        if (!result.ok)
          log(LogLevel::Warn,
              "http: image download from " + result.url + " failed: " + result.error);
        // Traced for failures too; an address refused before sending shows status 0.
        traced("GET", result.url, result.status);
        if (done) done(result);
      },
      sending());
}

ReachabilityMonitor& Network::watch(ReachabilityConfig config, ReachabilityListener listener) {
  // The probe of its own that a caller may give is its business; the default one connects out.
  const std::string name = config.host.substr(0, config.host.find(':'));
  // A malformed host is passed over here because the monitor's start() logs it and its probe
  // answers false anyway. For "example.com:80" on the virtual clock, `name` is "example.com" and
  // the probe is replaced.
  if (loopbackOnly_ && !config.probe && isHostAndPort(config.host) && !isLoopbackHost(name)) {
    log(LogLevel::Warn, "reachability: " + notLoopbackReason(name) + ": it counts as unreachable");
    config.probe = [](const std::string&, long) { return false; };
  }
  if (!config.probe) {
    // The probe runs off the loop, so it holds the transport alone and touches no other state of
    // the network.
    config.probe = [&transport = transport_](const std::string& host, long timeoutMs) {
      return transport.connects(host, timeoutMs);
    };
  }
  monitors_.push_back(
      std::make_unique<ReachabilityMonitor>(loop_, tasks_, std::move(config), std::move(listener)));
  monitors_.back()->start();
  // The vector holds pointers, so this reference stays good when more monitors are added; it ends
  // with unwatch or unwatchAll.
  return *monitors_.back();
}

void Network::unwatch(const ReachabilityMonitor* monitor) {
  // Matched by address; a pointer not in the list removes nothing. Erasing destroys the monitor,
  // which may wait for its probe in flight.
  std::erase_if(monitors_, [monitor](const auto& m) { return m.get() == monitor; });
}

void Network::unwatchAll() {
  monitors_.clear();
}

}  // namespace kiln
