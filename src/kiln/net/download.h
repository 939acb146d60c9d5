// Downloads of images to files, off the run loop's thread, each delivered on the loop. A
// download that fails, is not a PNG or JPEG, or is larger than the cap leaves no new file and
// delivers a failure saying why; a file already at the path stays until a good download
// replaces it whole. On the virtual clock a download in flight is waited for before time moves
// on (external work).
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "kiln/net/background_work.h"
#include "kiln/net/http.h"
#include "kiln/platform/platform.h"

namespace kiln {

class RunLoop;

struct DownloadResult {
  bool ok = false;
  std::string url;
  std::string path;   // the file, when ok
  long status = 0;    // the reply's status; 0 when there was no reply
  std::string error;  // why it failed ("" when ok)
};

using DownloadDone = std::function<void(const DownloadResult&)>;

class ImageDownloader {
 public:
  static constexpr std::size_t kMaxImageBytes = 4u << 20;

  // Downloads in flight are waited for when it goes (each bounded by its time-outs); their
  // results are dropped.
  // The platform's transport and task runner must outlive it.
  ImageDownloader(RunLoop& loop, Platform platform)
      : transport_(*platform.http), work_(loop, *platform.tasks) {}

  // Starts downloading `url` (http or https only) to `path`; `done` runs later on the loop's
  // thread, also for an address refused at once.
  void start(const std::string& url, const std::string& path, DownloadDone done,
             const HttpLimits& limits = {}, std::size_t maxBytes = kMaxImageBytes);

 private:
  HttpTransport& transport_;
  BackgroundWork work_;
};

// The work of one download, on the calling thread: fetch to a temporary file beside `path`,
// check it, move it into place. Exposed for tests.
DownloadResult downloadImageFile(HttpTransport& transport, const std::string& url,
                                 const std::string& path, const HttpLimits& limits,
                                 std::size_t maxBytes);

// The same on a transport that runs its requests by itself: `done` gets the result once it is
// in (at once, before this returns, for an address refused or a file that cannot be made);
// answers what to cancel the fetch with (0 when there is none). A cancelled download leaves no
// file behind.
HttpCallId startImageDownload(HttpTransport& transport, const std::string& url,
                              const std::string& path, const HttpLimits& limits,
                              std::size_t maxBytes,
                              std::function<void(const DownloadResult&)> done);

}  // namespace kiln
