// cInnerActive: the full-screen advert from the advert server. It builds the request, reads
// the reply (click address, image address, client id), keeps the client id in the settings
// ("inner_cid") so that later requests and later runs name the same client, downloads the
// advert's image into the documents folder and shows it centred in the caller's group, and
// opens the click address when the image is tapped.
//
// The network is reached through `network`, whose parts the HTTP client supplies; without it
// the network counts as unreachable and nothing is requested. Nothing waits for the network:
// the reply and the image each arrive later, on the loop's thread, and one that belongs to an
// advert already hidden or replaced is dropped. A downloaded image is shown only once it has
// been checked: no larger than kiln::kMaxPictureSide either way, and decoding whole.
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

  static inline const std::string version = "Sm2m-1.5.3";
  // The agent of every advert request.
  static inline const std::string forceUserAgent =
      "Mozilla/5.0 (Linux; U; Android 1.5; en-us; ADR6200 Build/CUPCAKE) AppleWebKit/528.5+ "
      "(KHTML, like Gecko) Version/3.1.2 Mobile Safari/525.20.1";
  static inline const std::string remoteImageFile = "adfile";  // in the documents folder

  // Delivers a downloaded picture on the run loop's thread; null when the download failed or
  // was not an image.
  using ImageReady = std::function<void(kiln::PictureRef)>;
  struct Network {
    std::function<bool()> isNetReachable;
    // A GET with `agent` as its User-Agent; `done` gets the body, or nothing, later.
    using Reply = std::function<void(const std::optional<std::string>& body)>;
    std::function<void(const std::string& url, const std::string& agent, Reply done)> get;
    // Starts downloading `url` into the file `path`; `ready` is called once, later.
    std::function<void(const std::string& url, const std::string& path, ImageReady ready)>
        loadRemoteImage;
  };
  // The client's values for this run.
  struct State {
    Network network;
    std::string applicationID = "not set";  // sent as "aid"
    double adBorder = 0;                    // taken twice off each screen side for the advert size
    std::string baseUrl;                    // ends in "simpleM2M/"; from the configuration
    std::weak_ptr<kiln::Group> adGroup;     // where advert images go
    std::optional<cIaAdData> adData;        // the advert last fetched
    std::shared_ptr<kiln::Image> fullScreenAd;  // the image on screen
    // The newest full-screen advert asked for; bumped by hide too, so that whatever is still on
    // its way for an older one is dropped.
    std::uint64_t requests_ = 0;

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State();
  };
  static State& state();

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
  // Asks for an advert; `done` gets it (or nothing, logged) when the reply is in.
  using AdReady = std::function<void(std::optional<cIaAdData>)>;
  static void prv__fetchAd(const std::string& url, AdReady done);
  static std::optional<cIaAdData> prv_readReply(const std::optional<std::string>& body);

  // The banner of the engine's advert service from the same server (banner size, not full
  // screen) while the network is reachable; the house advert otherwise.
  static kiln::BannerSource bannerSource(kiln::BannerSource fallback);

  // Percent-encodes everything but unreserved characters.
  static std::string encode(std::string_view value);

 private:
  static void prv_keepClientId(const cIaAdData& ad);
  static void prv_download(const std::string& imageUrl, std::uint64_t request, ImageReady ready);
};

}  // namespace vexmap
