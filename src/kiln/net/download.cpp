#include "kiln/net/download.h"

#include <memory>

#include "kiln/device/device.h"
#include "kiln/display/image_probe.h"
#include "kiln/display/picture.h"
#include "kiln/platform/files.h"

namespace kiln {

namespace {

// The file a download is written to first: beside the target under a random name no one else
// has (two processes may download to one target at once), moved over it only when whole and
// checked, so a failed download never leaves a partial file, nor spoils the one already there.
// Nothing, with the reason in `result`, when it cannot be made or the address is refused.
std::shared_ptr<TemporaryFile> partFor(const std::string& url, const std::string& path,
                                       DownloadResult& result) {
  result.url = url;
  if (!isOpenableUrl(url)) {
    result.error = "not an http or https address";
    return nullptr;
  }
  auto part = std::make_shared<TemporaryFile>(path, ".part", &result.error);
  if (!part->ok()) return nullptr;
  part->close();
  return part;
}

// What the fetch into `part` came to: checked, and moved into place when it is an image.
DownloadResult finished(TemporaryFile& part, const std::string& path, const FetchResult& fetched,
                        DownloadResult result) {
  result.status = fetched.status;
  if (!fetched.ok) {
    result.error = fetched.error;
    return result;
  }
  std::string probeError;
  if (!probeImageSize(part.path(), &probeError)) {
    result.error = "not an image: " + probeError;
    return result;
  }
  std::string moveError;
  if (!part.commit(&moveError)) {
    result.error = "cannot move the image into place: " + moveError;
    return result;
  }
  result.ok = true;
  result.path = path;
  return result;
}

// On the loop: a picture drawn from the file is loaded again.
std::function<void()> delivery(const DownloadDone& done, const DownloadResult& result) {
  return [done, result] {
    if (result.ok) pictureFileChanged(result.path);
    if (done) done(result);
  };
}

}  // namespace

DownloadResult downloadImageFile(HttpTransport& transport, const std::string& url,
                                 const std::string& path, const HttpLimits& limits,
                                 std::size_t maxBytes) {
  DownloadResult result;
  std::shared_ptr<TemporaryFile> part = partFor(url, path, result);
  if (!part) return result;
  FetchResult fetched = httpFetchToFile(transport, url, part->path(), maxBytes, limits);
  return finished(*part, path, fetched, result);
}

HttpCallId startImageDownload(HttpTransport& transport, const std::string& url,
                              const std::string& path, const HttpLimits& limits,
                              std::size_t maxBytes,
                              std::function<void(const DownloadResult&)> done) {
  DownloadResult result;
  std::shared_ptr<TemporaryFile> part = partFor(url, path, result);
  if (!part) {
    done(result);
    return 0;
  }
  const std::string partPath = part->path();
  return startFetchToFile(transport, url, partPath, maxBytes, limits,
                          [part, path, result, done](const FetchResult& fetched) {
                            done(finished(*part, path, fetched, result));
                          });
}

void ImageDownloader::start(const std::string& url, const std::string& path, DownloadDone done,
                            const HttpLimits& limits, std::size_t maxBytes) {
  if (transport_.runsRequestsItself()) {
    work_.start([&transport = transport_, url, path, done = std::move(done), limits,
                 maxBytes](BackgroundWork::Finish finish) -> std::function<void()> {
      HttpCallId call = startImageDownload(
          transport, url, path, limits, maxBytes,
          [finish, done](const DownloadResult& result) { finish(delivery(done, result)); });
      if (!call) return {};
      return [&transport, call] { transport.cancel(call); };
    });
    return;
  }
  work_.run([&transport = transport_, url, path, done = std::move(done), limits,
             maxBytes]() -> std::function<void()> {
    return delivery(done, downloadImageFile(transport, url, path, limits, maxBytes));
  });
}

}  // namespace kiln
