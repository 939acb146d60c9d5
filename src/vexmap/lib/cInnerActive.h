// cInnerActive: the full-screen advert from the advert server. It builds the request, reads
// the reply (click address, image address, client id), keeps the client id in the settings
// ("inner_cid") so that later requests and later runs name the same client, downloads the
// advert's image into the documents folder and shows it centred in the caller's group, and
// opens the click address when the image is tapped.
//
// The network is reached through `network`, whose parts the HTTP client supplies; without it
// the network counts as unreachable and nothing is requested.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kiln/display/group.h"
#include "kiln/display/image.h"
#include "kiln/services/advert.h"
#include "vexmap/lib/cIaAdData.h"

namespace vexmap {

class cInnerActive {
 public:
  static constexpr const char* cidKey = "inner_cid";
  static constexpr const char* baseUrlKey = "InnerActive_BASE_URL";  // configuration
  static constexpr const char* advertId = "advert";                  // automation id

  static inline std::string applicationID = "not set";  // sent as "aid"
  static inline double adBorder = 0;  // taken twice off each screen side for the advert size
  static inline std::string baseUrl;  // ends in "simpleM2M/"; from the configuration
  static inline std::string version = "Sm2m-1.5.3";
  // The agent of every advert request.
  static inline std::string forceUserAgent =
      "Mozilla/5.0 (Linux; U; Android 1.5; en-us; ADR6200 Build/CUPCAKE) AppleWebKit/528.5+ "
      "(KHTML, like Gecko) Version/3.1.2 Mobile Safari/525.20.1";
  static inline std::string remoteImageFile = "adfile";     // in the documents folder
  static inline std::weak_ptr<kiln::Group> adGroup;         // where advert images go
  static inline std::optional<cIaAdData> adData;            // the advert last fetched
  static inline std::shared_ptr<kiln::Image> fullScreenAd;  // the image on screen

  // Delivers a downloaded picture on the run loop's thread; null when the download failed or
  // was not an image.
  using ImageReady = std::function<void(kiln::PictureRef)>;
  struct Network {
    std::function<bool()> isNetReachable;
    // A synchronous GET with `agent` as its User-Agent: the body, or nothing.
    std::function<std::optional<std::string>(const std::string& url, const std::string& agent)> get;
    // Starts downloading `url` into the file `path`; `ready` is called once, later.
    std::function<void(const std::string& url, const std::string& path, ImageReady ready)>
        loadRemoteImage;
  };
  static inline Network network;

  struct UrlRequest {
    std::optional<double> w, h;
    bool fullScreen = false;
  };

  // Reads the server's base address from the configuration.
  static void load();
  // Fetches an advert for the screen and shows its image in `group` (kept for later calls).
  static void showFullScreenAd(const std::string& applicationId, const kiln::GroupRef& group = {});
  static void getFullScreenAd();
  static void onLoadRemoteImage(const kiln::PictureRef& picture);
  // A tap on the advert image: opens the click address (web addresses only).
  static bool tap();
  // Removes the advert image, if one is shown.
  static void hide();

  static std::string _buildUrl(const UrlRequest& request);
  static std::optional<cIaAdData> prv__fetchAd(const std::string& url);

  // The banner of the engine's advert service from the same server (banner size, not full
  // screen) while the network is reachable; the house advert otherwise.
  static kiln::BannerSource bannerSource(kiln::BannerSource fallback);

  // Percent-encodes everything but unreserved characters.
  static std::string encode(std::string_view value);

  // Forgets every member's value and the network (tests).
  static void reset();

 private:
  static void prv_keepClientId(const cIaAdData& ad);
  static void prv_download(const std::string& imageUrl, ImageReady ready);
  static inline std::uint64_t downloads_ = 0;  // the newest download started
};

}  // namespace vexmap
