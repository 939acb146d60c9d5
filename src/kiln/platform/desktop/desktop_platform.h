// The desktop platform: libcurl for HTTP, a pool of std::threads for work off the loop. A
// backend owns one and hands its services to the engine; they outlive the engine.
#pragma once

#include "kiln/platform/desktop/curl_transport.h"
#include "kiln/platform/desktop/thread_task_runner.h"
#include "kiln/platform/platform.h"

namespace kiln {

class DesktopPlatform {
 public:
  Platform services() { return {.http = &http_, .tasks = &tasks_}; }

 private:
  CurlTransport http_;
  // Last: its workers are joined first, while the transport they may be using is still there.
  ThreadTaskRunner tasks_;
};

}  // namespace kiln
