// HTTP requests through the platform's transport: a synchronous request that never waits for
// ever, and never reads a reply larger than a cap. Only http and https are spoken, redirects
// included, and on a loopback-only network only this machine is reached.
//
// These functions touch no engine state and may run on any thread; `Network` (network.h) is
// the engine's traced front to them.
#pragma once

#include <cstddef>
#include <string>

#include "kiln/platform/http_transport.h"

namespace kiln {

// Sends the request and waits for the whole reply or the first failure. Any address that is not
// http or https, and any redirect to one, is refused (no reply, with the reason in `error`), as
// is a method not named in HttpRequest; so is a host that is not loopback where the limits ask
// for loopback only. Refused requests never reach the transport.
HttpResponse httpRequest(HttpTransport& transport, const HttpRequest& request,
                         const HttpLimits& limits = {});

// GETs `url` into the file `path` (created or truncated), reading at most `maxBytes`; a longer
// reply fails with `error`. A status of 400 or more fails too. The file is left as it was
// written; the caller removes it on failure. Refused as httpRequest refuses.
FetchResult httpFetchToFile(HttpTransport& transport, const std::string& url,
                            const std::string& path, std::size_t maxBytes,
                            const HttpLimits& limits = {});

// The same for a transport that runs its requests by itself: refused at once (`done` is called
// before this returns), else started; answers what to cancel it with (0 when refused).
HttpCallId startHttpRequest(HttpTransport& transport, const HttpRequest& request,
                            const HttpLimits& limits, HttpCallback done);
HttpCallId startFetchToFile(HttpTransport& transport, const std::string& url,
                            const std::string& path, std::size_t maxBytes, const HttpLimits& limits,
                            FetchCallback done);

}  // namespace kiln
