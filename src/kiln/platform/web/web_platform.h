// The platform in a browser: the browser's fetch for HTTP, the task runner's web form, which
// runs each task later on the page's one thread, and the kept files copied to the browser's
// storage (storage_glue.cpp). A backend owns one and hands its services to the engine; they
// outlive the engine.
#pragma once

#include "kiln/platform/desktop/thread_task_runner.h"
#include "kiln/platform/platform.h"
#include "kiln/platform/web/fetch_transport.h"

namespace kiln {

// Readies the copying of the kept files (the settings, the debug log, the analytics journal,
// under /persist) to the browser's storage, which kept_files.js asks for as they change.
void keepFilesInBrowserStorage();

class WebPlatform {
 public:
  WebPlatform() { keepFilesInBrowserStorage(); }
  Platform services() { return {.http = &http_, .tasks = &tasks_}; }

 private:
  FetchTransport http_;
  ThreadTaskRunner tasks_;
};

}  // namespace kiln
