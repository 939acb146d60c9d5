// HTTP and TCP reachability: the platform's contract. A transport performs one request and
// reports what came of it, within the limits; it checks nothing else. What may be sent, and to
// where, is decided above it (net/http.h); the desktop transport is libcurl's.
//
// A transport is called from worker threads (and, for the synchronous requests, from the
// loop's): each call is independent and touches no engine state. A transport that runs its
// requests by itself, as a browser's fetch does on the page's one thread, says so
// (runsRequestsItself): it is then started on the loop's thread and answers later.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kiln {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// How long a request may take, how much it may read and where it may go. The defaults are what
// a phone app on a poor network can bear to wait for; tests shorten them.
struct HttpLimits {
  long connectTimeoutMs = 2000;        // to open the connection
  long totalTimeoutMs = 4000;          // for the whole request, reply included
  std::size_t maxBodyBytes = 1 << 20;  // a longer reply is cut off and counts as no reply
  // Only loopback hosts (loopback.h), redirects included: any other fails at once, before its
  // name is looked up. The network sets it on the virtual clock.
  bool loopbackOnly = false;
};

struct HttpRequest {
  std::string url = {};
  HttpHeaders headers = {};    // sent besides the ones the transport adds itself (Host, ...)
  std::string method = "GET";  // "GET", "HEAD", "POST" or "DELETE"
  std::string body = {};       // sent with a POST; its Content-Type goes in `headers`
};

struct HttpResponse {
  bool replied = false;      // a whole reply came in (any status), within the limits
  long status = 0;           // the reply's status code; 0 when there was no reply
  HttpHeaders headers = {};  // names in lower case, in the order received (the last reply's)
  std::string body = {};
  std::string error = {};  // why there was no reply ("" when there was one)
  bool timedOut = false;   // no reply because a time-out ran out

  // The value of the first header named `name` (compared in lower case).
  std::optional<std::string> header(const std::string& name) const;
};

// What a fetch of a URL into a file produced.
struct FetchResult {
  bool ok = false;
  long status = 0;
  std::size_t bytes = 0;
  std::string error = {};
};

// A request started on a transport that runs it by itself; 0 for none.
using HttpCallId = std::uint64_t;
using HttpCallback = std::function<void(const HttpResponse&)>;
using FetchCallback = std::function<void(const FetchResult&)>;

class HttpTransport {
 public:
  virtual ~HttpTransport() = default;

  // Whether requests go through start/startToFile, each answering later by itself, rather than
  // through perform/performToFile on a worker thread (which a page without threads has not).
  virtual bool runsRequestsItself() const { return false; }

  // Starts the request and hands its response to `done` once, in a later turn of the thread
  // that started it, unless cancel() comes first (then `done` is destroyed uncalled). The
  // default performs it at once on the calling thread.
  virtual HttpCallId start(const HttpRequest& request, const HttpLimits& limits,
                           HttpCallback done) {
    done(perform(request, limits));
    return 0;
  }
  // performToFile's form of start.
  virtual HttpCallId startToFile(const std::string& url, const std::string& path,
                                 const HttpLimits& limits, FetchCallback done) {
    done(performToFile(url, path, limits));
    return 0;
  }
  // Ends a started request that has not answered yet; its `done` never runs.
  virtual void cancel(HttpCallId) {}

  // `changed` runs (on the loop's thread, between turns) whenever the machine's own idea of
  // whether it is online may have changed, so that reachability is asked again at once; empty
  // to stop. A transport without such news never calls it.
  virtual void setReachabilityChanged(std::function<void()> changed) { (void)changed; }

  // Sends the request (its method one of those above) and waits for the whole reply or the
  // first failure. Redirects are followed, to http and https only.
  virtual HttpResponse perform(const HttpRequest& request, const HttpLimits& limits) = 0;

  // GETs `url` into the file `path` (created or truncated), reading at most
  // `limits.maxBodyBytes`; a longer reply, or a status of 400 or more, fails. The file is left
  // as it was written: the caller removes it on failure.
  virtual FetchResult performToFile(const std::string& url, const std::string& path,
                                    const HttpLimits& limits) = 0;

  // Whether `host` ("name" or "name:port", port 80 when absent) accepts a TCP connection within
  // `timeoutMs`.
  virtual bool connects(const std::string& host, long timeoutMs) = 0;
};

}  // namespace kiln
