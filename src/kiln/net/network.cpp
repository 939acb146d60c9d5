#include "kiln/net/network.h"

#include "kiln/core/log.h"
#include "kiln/core/run_loop.h"
#include "kiln/core/trace.h"

namespace kiln {

Network::Network(RunLoop& loop, Trace& trace)
    : loop_(loop), trace_(trace), downloader_(std::make_unique<ImageDownloader>(loop)) {}

Network::~Network() = default;

HttpResponse Network::request(const HttpRequest& request) {
  HttpResponse response = httpRequest(request, limits_);
  if (!response.replied)
    log(LogLevel::Warn, "http: no reply from " + request.url + ": " + response.error);
  trace_.write("http", Table{{"method", request.method},
                             {"url", request.url},
                             {"status", static_cast<double>(response.status)}});
  return response;
}

HttpResponse Network::get(const std::string& url, const HttpHeaders& headers) {
  return request(HttpRequest{.url = url, .headers = headers});
}

void Network::downloadImage(const std::string& url, const std::string& path, DownloadDone done) {
  Trace& trace = trace_;
  downloader_->start(
      url, path,
      [&trace, done = std::move(done)](const DownloadResult& result) {
        if (!result.ok)
          log(LogLevel::Warn,
              "http: image download from " + result.url + " failed: " + result.error);
        trace.write("http", Table{{"method", "GET"},
                                  {"url", result.url},
                                  {"status", static_cast<double>(result.status)}});
        if (done) done(result);
      },
      limits_);
}

ReachabilityMonitor& Network::watch(ReachabilityConfig config, ReachabilityListener listener) {
  monitors_.push_back(
      std::make_unique<ReachabilityMonitor>(loop_, std::move(config), std::move(listener)));
  monitors_.back()->start();
  return *monitors_.back();
}

void Network::unwatchAll() {
  monitors_.clear();
}

}  // namespace kiln
