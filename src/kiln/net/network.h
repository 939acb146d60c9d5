// The engine's network: HTTP requests (synchronous or delivered to the loop) traced as `http`
// (`method`, `url`, `status`, 0 when no reply), image downloads into files, and reachability
// monitors. Requests and downloads are http/https only; the limits apply to every request made
// through it. On the virtual clock it reaches only loopback hosts (loopback.h): a request,
// download or reachability probe of any other host fails at once, with a log line saying so,
// and nothing waits for the machine's resolver; the real clock reaches every host. It sends
// through the platform's transport and works off the loop on the platform's task runner, both
// the backend's (platform.h).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kiln/net/background_work.h"
#include "kiln/net/download.h"
#include "kiln/net/http.h"
#include "kiln/net/reachability.h"
#include "kiln/platform/platform.h"

namespace kiln {

class RunLoop;
class Trace;

using HttpDone = std::function<void(const HttpResponse&)>;

class Network {
 public:
  // The platform's services must outlive it.
  Network(RunLoop& loop, Trace& trace, Platform platform);
  ~Network();
  Network(const Network&) = delete;
  Network& operator=(const Network&) = delete;

  const HttpLimits& limits() const { return limits_; }
  void setLimits(const HttpLimits& limits) { limits_ = limits; }
  // Whether only loopback hosts are reached, whatever the limits say: on the virtual clock.
  bool loopbackOnly() const { return loopbackOnly_; }

  // Synchronous: holds the calling (loop) thread until the reply or the failure, within the
  // limits. A failure is logged with its reason.
  HttpResponse request(const HttpRequest& request);
  HttpResponse get(const std::string& url, const HttpHeaders& headers = {});

  // Asynchronous: sends the request off the loop's thread, within the limits, and hands the
  // response to `done` on the loop in a later turn (also for an address refused at once). It is
  // traced as `http` and a failure logged when it is delivered. Never put a secret in the URL:
  // the URL is traced and logged; headers and the body are neither.
  void requestAsync(HttpRequest request, HttpDone done);

  // Downloads an image to `path` off the loop's thread; `done` runs on the loop. A failure is
  // logged with its reason; every download is traced as `http` when it is delivered.
  void downloadImage(const std::string& url, const std::string& path, DownloadDone done);

  // Starts watching a host; the monitor lives as long as the network (or until unwatch).
  ReachabilityMonitor& watch(ReachabilityConfig config, ReachabilityListener listener);
  // Stops a monitor made by watch; a result still in flight is dropped.
  void unwatch(const ReachabilityMonitor* monitor);
  void unwatchAll();

 private:
  RunLoop& loop_;
  Trace& trace_;
  HttpTransport& transport_;
  TaskRunner& tasks_;
  HttpLimits limits_;
  bool loopbackOnly_;
  // The limits a request is sent with.
  HttpLimits sending() const;
  void traced(const std::string& method, const std::string& url, long status);
  // What delivers a response to `done` on the loop.
  std::function<void()> delivery(const std::string& method, const std::string& url,
                                 const HttpDone& done, const HttpResponse& response);

  std::vector<std::unique_ptr<ReachabilityMonitor>> monitors_;
  // Last: gone first, each waiting for its work in flight.
  std::unique_ptr<BackgroundWork> requests_;
  std::unique_ptr<ImageDownloader> downloader_;
};

}  // namespace kiln
