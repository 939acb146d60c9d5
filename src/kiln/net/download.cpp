#include "kiln/net/download.h"

#include "kiln/device/device.h"
#include "kiln/display/image_probe.h"
#include "kiln/display/picture.h"
#include "kiln/platform/files.h"

namespace kiln {

DownloadResult downloadImageFile(HttpTransport& transport, const std::string& url,
                                 const std::string& path, const HttpLimits& limits,
                                 std::size_t maxBytes) {
  DownloadResult result;
  result.url = url;
  if (!isOpenableUrl(url)) {
    result.error = "not an http or https address";
    return result;
  }
  // Written beside the target under a random name no one else has (two processes may download
  // to one target at once), and moved over it only when whole and checked, so a failed download
  // never leaves a partial file, nor spoils the one already there.
  TemporaryFile part(path, ".part", &result.error);
  if (!part.ok()) return result;
  part.close();
  FetchResult fetched = httpFetchToFile(transport, url, part.path(), maxBytes, limits);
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

void ImageDownloader::start(const std::string& url, const std::string& path, DownloadDone done,
                            const HttpLimits& limits, std::size_t maxBytes) {
  work_.run([&transport = transport_, url, path, done = std::move(done), limits,
             maxBytes]() -> std::function<void()> {
    DownloadResult result = downloadImageFile(transport, url, path, limits, maxBytes);
    return [done, result] {
      if (result.ok) pictureFileChanged(result.path);
      if (done) done(result);
    };
  });
}

}  // namespace kiln
