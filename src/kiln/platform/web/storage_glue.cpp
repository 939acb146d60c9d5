// The kept files in the browser: kept_files.js mounts IndexedDB's file system (IDBFS) at
// /persist before main, loads it, and tells this side of each rename or write in it; this side
// decides when the files are copied back (StorageSync) and reports a copy that failed to the
// log. Called by the page between the loop's turns, on its one thread.
#include <emscripten.h>
#include <emscripten/eventloop.h>

#include <string>

#include "kiln/core/log.h"
#include "kiln/platform/web/storage_sync.h"
#include "kiln/platform/web/web_platform.h"

namespace kiln {
namespace {

// clang-format off
EM_JS(void, kiln_storage_copy, (), {
  FS.syncfs(
      false, function(err) {
        var why = err ? String(err.message || err.name || err) : "";
        if (why) console.error("files: copying to the browser's storage failed: " + why);
        Module["kilnStorageError"] = why;
        Module["_kiln_web_storage_copied"]();
      });
});
// clang-format on

StorageSync& keptFiles() {
  static StorageSync sync({
      .start = [] { kiln_storage_copy(); },
      .wakeAfter =
          [](double ms) { emscripten_set_timeout([](void*) { keptFiles().due(); }, ms, nullptr); },
      .now = [] { return emscripten_get_now(); },
      .report = [](const std::string& message) { log(LogLevel::Error, message); },
  });
  return sync;
}

}  // namespace

void keepFilesInBrowserStorage() {
  keptFiles();
}

}  // namespace kiln

// 2: a file renamed into place; 1: bytes written.
extern "C" EMSCRIPTEN_KEEPALIVE void kiln_web_files_changed(int how) {
  if (how >= 2)
    kiln::keptFiles().replaced();
  else
    kiln::keptFiles().appended();
}

// The page is being hidden or left.
extern "C" EMSCRIPTEN_KEEPALIVE void kiln_web_files_leaving() {
  kiln::keptFiles().flush();
}

extern "C" EMSCRIPTEN_KEEPALIVE void kiln_web_storage_copied() {
  kiln::keptFiles().ended(emscripten_run_script_string("Module['kilnStorageError'] || ''"));
}
