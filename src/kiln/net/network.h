// The engine's network: HTTP requests traced as `http` (`method`, `url`, `status`, 0 when no
// reply), image downloads into files, and reachability monitors. Requests and downloads are
// http/https only; the limits apply to every request made through it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kiln/net/download.h"
#include "kiln/net/http.h"
#include "kiln/net/reachability.h"

namespace kiln {

class RunLoop;
class Trace;

class Network {
 public:
  Network(RunLoop& loop, Trace& trace);
  ~Network();
  Network(const Network&) = delete;
  Network& operator=(const Network&) = delete;

  const HttpLimits& limits() const { return limits_; }
  void setLimits(const HttpLimits& limits) { limits_ = limits; }

  // Synchronous: holds the calling (loop) thread until the reply or the failure, within the
  // limits. A failure is logged with its reason.
  HttpResponse request(const HttpRequest& request);
  HttpResponse get(const std::string& url, const HttpHeaders& headers = {});

  // Downloads an image to `path` off the loop's thread; `done` runs on the loop. A failure is
  // logged with its reason; every download is traced as `http` when it is delivered.
  void downloadImage(const std::string& url, const std::string& path, DownloadDone done);

  // Starts watching a host; the monitor lives as long as the network (or until unwatch).
  ReachabilityMonitor& watch(ReachabilityConfig config, ReachabilityListener listener);
  void unwatchAll();

 private:
  RunLoop& loop_;
  Trace& trace_;
  HttpLimits limits_;
  std::vector<std::unique_ptr<ReachabilityMonitor>> monitors_;
  std::unique_ptr<ImageDownloader> downloader_;  // last: joined first
};

}  // namespace kiln
