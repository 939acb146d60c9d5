// The platform in a browser: a transport that has no network yet, and the task runner's web
// form, which runs each task later on the page's one thread. A backend owns one and hands its
// services to the engine; they outlive the engine.
#pragma once

#include "kiln/platform/desktop/thread_task_runner.h"
#include "kiln/platform/platform.h"
#include "kiln/platform/web/offline_transport.h"

namespace kiln {

class WebPlatform {
 public:
  Platform services() { return {.http = &http_, .tasks = &tasks_}; }

 private:
  OfflineTransport http_;
  ThreadTaskRunner tasks_;
};

}  // namespace kiln
