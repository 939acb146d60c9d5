#include "kiln/net/download.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "kiln/device/device.h"
#include "kiln/display/image_probe.h"

namespace kiln {
namespace {

// A partial file of its own for each download: two downloads to one target at once (a banner
// asked for twice) would otherwise write into, probe and move each other's file.
std::string partialFileFor(const std::string& path) {
  static std::atomic<unsigned long> next{0};
  return path + "." + std::to_string(++next) + ".part";
}

void removeQuietly(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace

DownloadResult downloadImageFile(const std::string& url, const std::string& path,
                                 const HttpLimits& limits, std::size_t maxBytes) {
  DownloadResult result;
  result.url = url;
  if (!isOpenableUrl(url)) {
    result.error = "not an http or https address";
    return result;
  }
  // Written beside the target and moved over it only when whole and checked, so a failed
  // download never leaves a partial file, nor spoils the one already there.
  const std::string part = partialFileFor(path);
  FetchResult fetched = httpFetchToFile(url, part, maxBytes, limits);
  result.status = fetched.status;
  if (!fetched.ok) {
    removeQuietly(part);
    result.error = fetched.error;
    return result;
  }
  std::string probeError;
  if (!probeImageSize(part, &probeError)) {
    removeQuietly(part);
    result.error = "not an image: " + probeError;
    return result;
  }
  std::error_code ec;
  std::filesystem::rename(part, path, ec);
  if (ec) {
    removeQuietly(part);
    result.error = "cannot move the image into place: " + ec.message();
    return result;
  }
  result.ok = true;
  result.path = path;
  return result;
}

void ImageDownloader::start(const std::string& url, const std::string& path, DownloadDone done,
                            const HttpLimits& limits, std::size_t maxBytes) {
  work_.run([url, path, done = std::move(done), limits, maxBytes]() -> std::function<void()> {
    DownloadResult result = downloadImageFile(url, path, limits, maxBytes);
    return [done, result] {
      if (done) done(result);
    };
  });
}

}  // namespace kiln
