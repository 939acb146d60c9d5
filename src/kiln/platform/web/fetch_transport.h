// The browser build's HTTP transport: the browser's own fetch (Emscripten's emscripten_fetch,
// an XMLHttpRequest underneath), which runs each request by itself on the page's one thread and
// answers in a later turn; nothing waits for it. The limits are the desktop's: the total
// time-out (the browser tells nothing of the connection, so it bounds the connect as well),
// the body cap (a longer reply is given up as soon as it shows, before its body is copied into
// the program), http and https only (the checks above refuse the rest; the browser follows
// redirects to those alone). Downloads are written through kiln's files. Reachability is the
// browser's navigator.onLine, and its online and offline events are the news that it changed.
#pragma once

#include <functional>
#include <map>
#include <memory>

#include "kiln/platform/http_transport.h"

namespace kiln {

class FetchTransport : public HttpTransport {
 public:
  static constexpr const char* kNoWaiting =
      "a page cannot wait for a reply: the request must be asynchronous";

  FetchTransport();
  ~FetchTransport() override;
  FetchTransport(const FetchTransport&) = delete;
  FetchTransport& operator=(const FetchTransport&) = delete;

  bool runsRequestsItself() const override { return true; }
  // Refused at once: the page's one thread must never wait.
  HttpResponse perform(const HttpRequest& request, const HttpLimits& limits) override;
  FetchResult performToFile(const std::string& url, const std::string& path,
                            const HttpLimits& limits) override;

  HttpCallId start(const HttpRequest& request, const HttpLimits& limits,
                   HttpCallback done) override;
  HttpCallId startToFile(const std::string& url, const std::string& path, const HttpLimits& limits,
                         FetchCallback done) override;
  void cancel(HttpCallId call) override;

  // navigator.onLine: whether the browser thinks it has a network at all (the host is not
  // asked; a fetch to it says the rest).
  bool connects(const std::string& host, long timeoutMs) override;
  void setReachabilityChanged(std::function<void()> changed) override;
  const std::function<void()>& reachabilityChanged() const { return changed_; }

  struct Call;

 private:
  friend struct FetchEvents;
  HttpCallId begin(std::unique_ptr<Call> call, const HttpRequest& request);
  // Takes the call out and ends its fetch; its answer is the caller's to give.
  std::unique_ptr<Call> take(HttpCallId call);
  void finish(HttpCallId id, unsigned status, const char* data, std::size_t size);
  void giveUp(HttpCallId id);

  std::map<HttpCallId, std::unique_ptr<Call>> calls_;
  HttpCallId last_ = 0;
  std::function<void()> changed_;
};

}  // namespace kiln
