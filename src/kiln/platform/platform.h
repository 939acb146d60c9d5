// The platform services a backend hands to the engine: the machine's network and its threads,
// each behind a small contract with an implementation per platform (the desktop one lives in
// platform/desktop). A plain bundle of pointers the backend owns, so that a service can be added
// without touching the others; each outlives the engine it is handed to.
#pragma once

namespace kiln {

class HttpTransport;
class TaskRunner;

struct Platform {
  HttpTransport* http = nullptr;  // requests, downloads and reachability probes
  TaskRunner* tasks = nullptr;    // work off the loop's thread
};

}  // namespace kiln
