#include "kiln/platform/web/fetch_transport.h"

#include <emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/fetch.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kiln/platform/files.h"
#include "kiln/platform/web/fetch_reading.h"

namespace kiln {
namespace {

// The transport whose fetches and events answer (the platform's one); a fetch's own number,
// not a pointer, travels through the browser, so an answer for a call gone finds nothing.
FetchTransport* current = nullptr;

constexpr unsigned short kHeadersReceived = 2;

// Emscripten 3.1.6 closes a fetch without stopping its XMLHttpRequest, whose later events would
// write into the freed fetch: its handlers are taken away and it is aborted first.
// clang-format off
EM_JS(void, kiln_abort_xhr, (unsigned id), {
  var xhr = Fetch.xhrs[id - 1];
  if (!xhr) return;
  xhr.onload = xhr.onerror = xhr.ontimeout = xhr.onprogress = xhr.onreadystatechange = null;
  xhr.abort();
});
// clang-format on

// An address the browser's request would throw on (and the throw end the program) is refused.
// clang-format off
EM_JS(int, kiln_url_parses, (const char* url), {
  try {
    new URL(UTF8ToString(url));
    return 1;
  } catch (e) {
    return 0;
  }
});
// clang-format on

// clang-format off
EM_JS(int, kiln_navigator_online, (),
      { return (typeof navigator === "undefined" || navigator.onLine !== false) ? 1 : 0; });

EM_JS(void, kiln_watch_online, (), {
  if (Module["kilnOnlineWatched"] || typeof addEventListener !== "function") return;
  Module["kilnOnlineWatched"] = true;
  var tell = function() {
    Module["_kiln_web_online_changed"]();
  };
  addEventListener("online", tell);
  addEventListener("offline", tell);
});
// clang-format on

HttpCallId idOf(emscripten_fetch_t* fetch) {
  return static_cast<HttpCallId>(reinterpret_cast<std::uintptr_t>(fetch->userData));
}

std::string responseHeaders(emscripten_fetch_t* fetch) {
  std::size_t length = emscripten_fetch_get_response_headers_length(fetch);
  if (length == 0) return "";
  std::string block(length + 1, '\0');
  emscripten_fetch_get_response_headers(fetch, block.data(), block.size());
  block.resize(length);
  return block;
}

// The body into the file, through kiln's files; false with `error` when it did not all go.
bool writeBody(const std::string& path, const char* data, std::size_t size, std::string* error) {
  OutputFile file;
  std::string why;
  if (!file.open(path, OutputFile::Mode::Truncate, &why) || !file.write(data, size, &why) ||
      !file.close(&why)) {
    *error = "cannot write " + path + ": " + why;
    return false;
  }
  return true;
}

}  // namespace

struct FetchTransport::Call {
  explicit Call(const HttpLimits& limits) : reading(limits) {}
  FetchReading reading;
  HttpCallback done;       // a request's, or
  FetchCallback fileDone;  // a download's
  std::string path;
  std::string body;
  std::vector<std::string> headerText;
  emscripten_fetch_t* fetch = nullptr;
  long timer = 0;
  bool starting = true;
  bool failedAtStart = false;
  std::string refused;  // why it was never sent
};

// The browser's calls, on the page's thread between turns.
struct FetchEvents {
  static FetchTransport::Call* find(HttpCallId id) {
    if (!current) return nullptr;
    auto it = current->calls_.find(id);
    return it == current->calls_.end() ? nullptr : it->second.get();
  }
  static void ended(emscripten_fetch_t* fetch) {
    FetchTransport::Call* call = find(idOf(fetch));
    if (!call) return;  // cancelled or given up: its fetch is being closed
    if (call->starting) {
      call->failedAtStart = true;  // answered once start has returned
      return;
    }
    current->finish(idOf(fetch), fetch->status, fetch->data, fetch->numBytes);
  }
  static void progress(emscripten_fetch_t* fetch) {
    FetchTransport::Call* call = find(idOf(fetch));
    if (call && !call->reading.progress(fetch->dataOffset + fetch->numBytes))
      current->giveUp(idOf(fetch));
  }
  static void stateChanged(emscripten_fetch_t* fetch) {
    if (fetch->readyState != kHeadersReceived) return;
    FetchTransport::Call* call = find(idOf(fetch));
    if (call && !call->reading.headers(responseHeaders(fetch))) current->giveUp(idOf(fetch));
  }
  static void timedOut(void* id) {
    auto call = static_cast<HttpCallId>(reinterpret_cast<std::uintptr_t>(id));
    if (FetchTransport::Call* c = find(call)) {
      c->timer = 0;
      c->reading.timedOut();
      current->giveUp(call);
    }
  }
  static void answerNow(void* id) {
    if (current)
      current->finish(static_cast<HttpCallId>(reinterpret_cast<std::uintptr_t>(id)), 0, nullptr, 0);
  }
};

FetchTransport::FetchTransport() {
  current = this;
}

FetchTransport::~FetchTransport() {
  while (!calls_.empty()) take(calls_.begin()->first);
  if (current == this) current = nullptr;
}

HttpResponse FetchTransport::perform(const HttpRequest&, const HttpLimits&) {
  return {.error = kNoWaiting};
}

FetchResult FetchTransport::performToFile(const std::string&, const std::string&,
                                          const HttpLimits&) {
  return {.error = kNoWaiting};
}

HttpCallId FetchTransport::start(const HttpRequest& request, const HttpLimits& limits,
                                 HttpCallback done) {
  auto call = std::make_unique<Call>(limits);
  call->done = std::move(done);
  call->body = request.body;
  for (const auto& [name, value] : request.headers) {
    if (!pageMaySetHeader(name)) continue;
    call->headerText.push_back(name);
    call->headerText.push_back(value);
  }
  return begin(std::move(call), request);
}

HttpCallId FetchTransport::startToFile(const std::string& url, const std::string& path,
                                       const HttpLimits& limits, FetchCallback done) {
  auto call = std::make_unique<Call>(limits);
  call->fileDone = std::move(done);
  call->path = path;
  return begin(std::move(call), {.url = url});
}

HttpCallId FetchTransport::begin(std::unique_ptr<Call> owned, const HttpRequest& request) {
  const HttpCallId id = ++last_;
  Call& call = *owned;
  calls_.emplace(id, std::move(owned));
  void* tag = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
  if (!kiln_url_parses(request.url.c_str())) {
    call.refused = "not an address the browser can read: " + request.url;
  } else {
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strncpy(attr.requestMethod, request.method.c_str(), sizeof attr.requestMethod - 1);
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = 0;  // the total time-out is this transport's own timer
    attr.userData = tag;
    attr.onsuccess = FetchEvents::ended;
    attr.onerror = FetchEvents::ended;
    attr.onprogress = FetchEvents::progress;
    attr.onreadystatechange = FetchEvents::stateChanged;
    std::vector<const char*> headers;
    for (const std::string& text : call.headerText) headers.push_back(text.c_str());
    headers.push_back(nullptr);
    attr.requestHeaders = headers.data();
    if (!call.body.empty()) {
      attr.requestData = call.body.data();
      attr.requestDataSize = call.body.size();
    }
    call.fetch = emscripten_fetch(&attr, request.url.c_str());
    if (call.reading.totalTimeoutMs() > 0)
      call.timer = emscripten_set_timeout(FetchEvents::timedOut,
                                          static_cast<double>(call.reading.totalTimeoutMs()), tag);
  }
  call.starting = false;
  // Whatever ended inside the call that started it is answered in a later turn.
  if (!call.refused.empty() || call.failedAtStart || !call.fetch)
    emscripten_async_call(FetchEvents::answerNow, tag, 0);
  return id;
}

std::unique_ptr<FetchTransport::Call> FetchTransport::take(HttpCallId id) {
  auto it = calls_.find(id);
  if (it == calls_.end()) return nullptr;
  std::unique_ptr<Call> call = std::move(it->second);
  calls_.erase(it);
  if (call->timer) emscripten_clear_timeout(call->timer);
  if (call->fetch) {
    kiln_abort_xhr(call->fetch->id);
    emscripten_fetch_close(call->fetch);  // its error handler, if it runs, finds no call
  }
  return call;
}

void FetchTransport::finish(HttpCallId id, unsigned status, const char* data, std::size_t size) {
  auto it = calls_.find(id);
  if (it == calls_.end()) return;
  Call& call = *it->second;
  if (call.fetch) call.reading.headers(responseHeaders(call.fetch));  // the final reply's
  // The answer is made while the fetch still holds the body; the body is copied only when it
  // is within the cap.
  HttpResponse response;
  FetchResult result;
  if (call.done) {
    response = call.reading.response(status, std::string_view(data ? data : "", data ? size : 0));
    if (!call.refused.empty()) response.error = call.refused;
  } else {
    result = call.reading.fileResult(status, size);
    if (!call.refused.empty()) result = {.error = call.refused};
    if (result.ok && !writeBody(call.path, data, size, &result.error)) result.ok = false;
  }
  std::unique_ptr<Call> ended = take(id);
  if (ended->done)
    ended->done(response);
  else
    ended->fileDone(result);
}

void FetchTransport::giveUp(HttpCallId id) {
  std::unique_ptr<Call> call = take(id);
  if (!call) return;
  if (call->done)
    call->done(call->reading.response(0, {}));
  else
    call->fileDone(call->reading.fileResult(0, 0));
}

void FetchTransport::cancel(HttpCallId call) {
  take(call);
}

bool FetchTransport::connects(const std::string&, long) {
  return kiln_navigator_online() != 0;
}

void FetchTransport::setReachabilityChanged(std::function<void()> changed) {
  changed_ = std::move(changed);
  if (changed_) kiln_watch_online();
}

}  // namespace kiln

// The page's online and offline events.
extern "C" EMSCRIPTEN_KEEPALIVE void kiln_web_online_changed() {
  if (kiln::current && kiln::current->reachabilityChanged()) kiln::current->reachabilityChanged()();
}
