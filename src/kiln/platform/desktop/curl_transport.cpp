/*
 * Sends HTTP requests through libcurl and turns the outcome into a result with an error text.
 * setCommon() applies the limits and allowed protocols for both perform(), which collects the
 * reply in memory, and performToFile(), which streams it to disk; connects() merely opens a
 * connection. Replies arrive through callbacks that write to sinks on the calling function's
 * stack, so these must last until curl_easy_perform() returns. A sink that would pass its limit
 * ends the transfer and leaves a flag from which the error text is chosen.
 */
#include "kiln/platform/desktop/curl_transport.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <mutex>

#include "kiln/net/loopback.h"

namespace kiln {
namespace {

// curl_global_init is not thread-safe: it runs once, before the first handle is made.
void initCurl() {
  // Threads that arrive while the first is still initialising wait here until it is done.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string trim(const std::string& text) {
  auto begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return "";
  auto end = text.find_last_not_of(" \t\r\n");
  return text.substr(begin, end - begin + 1);
}

struct EasyDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using List = std::unique_ptr<curl_slist, ListDeleter>;

// The host as libcurl itself reads the address: what it is about to look up is what is checked.
std::string curlHostOf(const char* url) {
  struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
  };
  std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
  // The host comes without port or user name. An address that libcurl cannot parse, or none at
  // all, gives an empty string.
  if (!url || !parsed || curl_url_set(parsed.get(), CURLUPART_URL, url, 0) != CURLUE_OK) return "";
  char* host = nullptr;
  if (curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK || !host) return "";
  std::string out = host;
  curl_free(host);
  return out;
}

std::string effectiveHost(CURL* c) {
  char* url = nullptr;
  curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &url);
  return curlHostOf(url);
}

// Called before each name is looked up, the first one and redirects alike: where only loopback
// hosts are reached, any other ends the request before its lookup.
int checkLookup(void*, void*, void* handle) {
  return isLoopbackHost(effectiveHost(static_cast<CURL*>(handle))) ? 0 : 1;
}

// Options every request shares: the limits, http/https only (redirects too), no signals (the
// request may run on any thread).
void setCommon(CURL* c, const std::string& url, const HttpLimits& limits, char* errorBuffer) {
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  // libcurl keeps this pointer, so the buffer must last until the transfer is over; the URL
  // string, by contrast, is copied.
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, limits.totalTimeoutMs);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  if (limits.loopbackOnly) {
    curl_easy_setopt(c, CURLOPT_RESOLVER_START_FUNCTION, checkLookup);
    curl_easy_setopt(c, CURLOPT_RESOLVER_START_DATA, c);
    curl_easy_setopt(c, CURLOPT_NOPROXY, "*");  // a proxy would be a host of the outside
  }
}

Easy newHandle(std::string* error) {
  initCurl();
  Easy c(curl_easy_init());
  if (!c) *error = "the HTTP library could not start a request";
  return c;
}

// The body lives in `request` until the transfer is over, so libcurl need not copy it.
bool setMethod(CURL* c, const HttpRequest& request) {
  // GET is what a new handle does anyway. Names are compared exactly, so "get" is refused just as
  // "PUT" is.
  if (request.method == "GET") return true;
  if (request.method == "HEAD") {
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  } else if (request.method == "POST") {
    // The explicit size lets a body contain zero bytes; without it libcurl would measure the text
    // up to the first one.
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.c_str());
  } else if (request.method == "DELETE") {
    // This replaces the method word alone: the request otherwise goes out like a GET, so a body
    // given with it is not sent.
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "DELETE");
  } else {
    return false;
  }
  return true;
}

std::string describe(CURL* c, CURLcode code, const char* errorBuffer, const HttpLimits& limits) {
  if (limits.loopbackOnly) {
    // A redirect away from this machine ends in a failed lookup: say why.
    if (std::string host = effectiveHost(c); !isLoopbackHost(host)) return notLoopbackReason(host);
  }
  // libcurl's message for this very failure is more precise but may be missing, which the zeroed
  // buffer shows; the general text for the code then serves.
  if (errorBuffer[0] != '\0') return errorBuffer;
  return curl_easy_strerror(code);
}

struct BodySink {
  std::string* body;
  std::size_t max;
  bool tooLong = false;
};

std::size_t writeBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  std::size_t n = size * count;
  // A piece is refused whole, not cut: with max 10 and 8 bytes held, 2 more fit, but 3 would make
  // 11 and end the transfer.
  if (sink->body->size() + n > sink->max) {
    sink->tooLong = true;
    return 0;  // ends the transfer with CURLE_WRITE_ERROR
  }
  sink->body->append(data, n);
  return n;
}

std::size_t readHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* headers = static_cast<HttpHeaders*>(user);
  std::string line(data, size * count);
  // A status line starts the headers of each reply (redirects, 100 Continue): keep the last.
  if (line.rfind("HTTP/", 0) == 0) {
    headers->clear();
  } else if (auto colon = line.find(':'); colon != std::string::npos) {
    // The first colon divides the line, so a value may hold colons itself. "Content-Type:
    // text/html" is stored as "content-type" and "text/html"; the blank line that ends the headers
    // has no colon and is passed over.
    headers->emplace_back(lower(trim(line.substr(0, colon))), trim(line.substr(colon + 1)));
  }
  return size * count;
}

struct FileSink {
  std::FILE* file;
  std::size_t max;
  std::size_t written = 0;
  bool tooLong = false;
};

std::size_t writeFile(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<FileSink*>(user);
  std::size_t n = size * count;
  if (sink->written + n > sink->max) {
    sink->tooLong = true;
    return 0;
  }
  std::size_t put = std::fwrite(data, 1, n, sink->file);
  sink->written += put;
  // After a short write, as on a full disk, this is less than libcurl delivered, which ends the
  // transfer too.
  return put;
}

// The request's own headers, in the list libcurl sends; false when memory ran out.
bool headerList(const HttpHeaders& headers, List* list) {
  for (const auto& [name, value] : headers) {
    std::string line = name + ": " + value;
    curl_slist* grown = curl_slist_append(list->get(), line.c_str());
    if (!grown) return false;
    // Appending to a non-empty list returns the same head, so reset() alone would free the very
    // list it is given. The release follows the null check, so after a failed append the old list
    // is still owned and gets freed.
    list->release();
    list->reset(grown);
  }
  return true;
}

}  // namespace

CurlTransport::CurlTransport() {
  initCurl();
}

HttpResponse CurlTransport::perform(const HttpRequest& request, const HttpLimits& limits) {
  HttpResponse response;
  Easy c = newHandle(&response.error);
  if (!c) return response;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  setCommon(c.get(), request.url, limits, errorBuffer);
  if (!setMethod(c.get(), request)) {
    response.error = "not an HTTP method this client sends: " + request.method;
    return response;
  }
  List headers;
  if (!headerList(request.headers, &headers)) {
    response.error = "out of memory for the request headers";
    return response;
  }
  // libcurl does not copy the list, so it must live through the transfer. Without headers the
  // pointer is null, which libcurl accepts.
  curl_easy_setopt(c.get(), CURLOPT_HTTPHEADER, headers.get());

  BodySink sink{&response.body, limits.maxBodyBytes};
  curl_easy_setopt(c.get(), CURLOPT_WRITEFUNCTION, writeBody);
  curl_easy_setopt(c.get(), CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(c.get(), CURLOPT_HEADERFUNCTION, readHeader);
  curl_easy_setopt(c.get(), CURLOPT_HEADERDATA, &response.headers);

  CURLcode code = curl_easy_perform(c.get());
  if (code != CURLE_OK) {
    response.timedOut = code == CURLE_OPERATION_TIMEDOUT;
    // The length limit is asked about first, since libcurl itself would report just a failed
    // write.
    response.error =
        sink.tooLong ? "the reply is longer than " + std::to_string(limits.maxBodyBytes) + " bytes"
                     : describe(c.get(), code, errorBuffer, limits);
    response.body.clear();
    response.headers.clear();
    return response;
  }
  curl_easy_getinfo(c.get(), CURLINFO_RESPONSE_CODE, &response.status);
  // An error status such as 404 still counts as a reply here, unlike in performToFile().
  response.replied = response.status != 0;
  if (!response.replied) response.error = "no reply";
  return response;
}

FetchResult CurlTransport::performToFile(const std::string& url, const std::string& path,
                                         const HttpLimits& limits) {
  FetchResult result;
  Easy c = newHandle(&result.error);
  if (!c) return result;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    result.error = "cannot write " + path;
    return result;
  }
  char errorBuffer[CURL_ERROR_SIZE] = {};
  setCommon(c.get(), url, limits, errorBuffer);
  FileSink sink{file, limits.maxBodyBytes};
  curl_easy_setopt(c.get(), CURLOPT_WRITEFUNCTION, writeFile);
  curl_easy_setopt(c.get(), CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(c.get(), CURLOPT_FAILONERROR, 1L);  // a 404 page is not the file

  CURLcode code = curl_easy_perform(c.get());
  // Read even after a failure, so that a 404 reaches the caller with its status.
  curl_easy_getinfo(c.get(), CURLINFO_RESPONSE_CODE, &result.status);
  // fclose() writes out what is still buffered, so a full disk may first show here; that is why a
  // good transfer with a failed close is an error.
  bool closed = std::fclose(file) == 0;
  result.bytes = sink.written;
  if (code != CURLE_OK) {
    result.error = sink.tooLong ? "larger than " + std::to_string(limits.maxBodyBytes) + " bytes"
                                : describe(c.get(), code, errorBuffer, limits);
  } else if (!closed) {
    result.error = "cannot write " + path;
  } else {
    result.ok = true;
  }
  return result;
}

bool CurlTransport::connects(const std::string& host, long timeoutMs) {
  std::string error;
  Easy c = newHandle(&error);
  if (!c) return false;
  // The host may carry a port, as in "name:8080"; without one, http means port 80.
  std::string url = "http://" + host + "/";
  curl_easy_setopt(c.get(), CURLOPT_URL, url.c_str());
  // Stops once the connection stands, before a request is sent: true says that something accepts
  // connections, not that it speaks HTTP.
  curl_easy_setopt(c.get(), CURLOPT_CONNECT_ONLY, 1L);
  curl_easy_setopt(c.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c.get(), CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(c.get(), CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
  curl_easy_setopt(c.get(), CURLOPT_TIMEOUT_MS, timeoutMs);
  return curl_easy_perform(c.get()) == CURLE_OK;
}

}  // namespace kiln
