#include "vexmap/lib/cInnerActive.h"

#include <cmath>
#include <filesystem>

#include "kiln/core/decimal.h"
#include "kiln/device/device.h"
#include "kiln/display/image_probe.h"
#include "kiln/engine.h"
#include "vexmap/lib/cDebug.h"
#include "vexmap/lib/cHttp.h"
#include "vexmap/lib/cSettings.h"
#include "vexmap/lib/utility.h"
#include "vexmap/requires/AppGlobals.h"
#include "vexmap/requires/run_state.h"

namespace vexmap {
namespace {

std::string decimal(double n) {
  if (std::isfinite(n) && n == std::floor(n) && std::fabs(n) < 1e15)
    return std::to_string(static_cast<long long>(n));
  return kiln::shortestDecimal(n);
}

std::optional<std::string> storedClientId() {
  kiln::Value cid = cSettings::get(cInnerActive::cidKey);
  if (cid.isText() && !cid.asText().empty()) return cid.asText();
  return std::nullopt;
}

// The file as it is now, checked: each download overwrites the same file, so the picture cache
// (which keeps the first size seen at a path) is not asked. A picture from outside is refused
// when it is larger than a screen needs (before decoding: a small file can claim gigabytes) or
// does not decode whole: one that is not drawn must not be shown, take taps or count as shown.
kiln::PictureRef pictureOf(const std::string& path) {
  std::string why;
  std::optional<kiln::IntSize> size = kiln::checkImageFile(path, &why);
  if (!size) {
    cDebug::print(DEBUG__WARN, "advert image refused: ", why);
    return nullptr;
  }
  auto picture = std::make_shared<const kiln::Picture>(kiln::Picture{path, *size});
  kiln::preparePicture(picture);
  return picture;
}

}  // namespace

cInnerActive::State& cInnerActive::state() {
  return runState<State>();
}

cInnerActive::State::~State() {
  if (fullScreenAd) fullScreenAd->removeSelf();  // quietly: the run ends, not the advert
}

void cInnerActive::load() {
  // The advert client stands on the app's HTTP client: reachability, and every request with the
  // advert agent for that one request.
  cHttp::load();
  state().network.isNetReachable = [] { return cHttp::state().isNetReachable; };
  state().network.get = [](const std::string& url, const std::string& agent, Network::Reply done) {
    cHttp::state().forceUserAgent = agent;
    cHttp::get(url, std::move(done));
  };
  // Images come through the engine's downloader, which checks them and delivers on the loop.
  state().network.loadRemoteImage = [](const std::string& url, const std::string& path,
                                       ImageReady ready) {
    kiln::Engine::current().net().downloadImage(url, path, [ready](const kiln::DownloadResult& r) {
      ready(r.ok ? pictureOf(r.path) : nullptr);
    });
  };
  if (!AppGlobals::exists()) return;
  kiln::Value url = AppGlobals::get().config.get(baseUrlKey);
  if (url.isText()) state().baseUrl = url.asText();
}

std::string cInnerActive::encode(std::string_view value) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : value) {
    bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string cInnerActive::_buildUrl(const UrlRequest& request) {
  // Every value is encoded: the client id comes from the server's reply and must stay one value.
  std::string url = state().baseUrl + "clientRequestAd?v=" + encode(version);
  url += "&aid=" + encode(state().applicationID);
  if (request.w) url += "&w=" + encode(decimal(*request.w));
  if (request.h) url += "&h=" + encode(decimal(*request.h));
  if (utility::isSimulator()) url += "&test=1";
  if (auto cid = storedClientId()) url += "&cid=" + encode(*cid);
  url += "&hid=" + encode(kiln::Engine::current().device().deviceId());
  if (request.fullScreen) url += "&fs=true";
  cDebug::print(DEBUG__INFO, "inneractive URL - ", url);
  return url;
}

void cInnerActive::showFullScreenAd(const std::string& applicationId, const kiln::GroupRef& group) {
  state().applicationID = applicationId;
  if (group) state().adGroup = group;
  getFullScreenAd();
}

void cInnerActive::getFullScreenAd() {
  if (!state().network.isNetReachable || !state().network.isNetReachable()) {
    cDebug::print(DEBUG__INFO, "not displaying ads - net unreachable");
    return;
  }
  cDebug::print(DEBUG__INFO, "net reachable - displaying ad");
  const cScreen& screen = utility::Screen();
  double w = screen.w - 2 * state().adBorder;
  double h = screen.h - 2 * state().adBorder;
  cDebug::print(DEBUG__INFO, "about to get ad");
  const std::uint64_t request = ++state().requests_;
  prv__fetchAd(_buildUrl({.w = w, .h = h, .fullScreen = true}),
               [request](std::optional<cIaAdData> ad) {
                 if (request != state().requests_) {
                   cDebug::print(DEBUG__INFO, "advert reply of an older request dropped");
                   return;
                 }
                 state().adData = std::move(ad);
                 if (!state().adData) return;
                 cDebug::print(DEBUG__INFO, "about to load image");
                 prv_download(state().adData->imageUrl, request,
                              [](kiln::PictureRef picture) { onLoadRemoteImage(picture); });
               });
}

void cInnerActive::prv__fetchAd(const std::string& url, AdReady done) {
  if (!state().network.get) {
    done(prv_readReply(std::nullopt));
    return;
  }
  state().network.get(url, forceUserAgent,
                      [done = std::move(done)](const std::optional<std::string>& body) {
                        done(prv_readReply(body));
                      });
}

std::optional<cIaAdData> cInnerActive::prv_readReply(const std::optional<std::string>& body) {
  if (!body) {
    cDebug::print(DEBUG__ERROR, "no ad returned");
    return std::nullopt;
  }
  std::optional<cIaAdData> ad = cIaAdData::fromReply(*body);
  if (!ad) {
    cDebug::print(DEBUG__ERROR, "no ad returned");
    return std::nullopt;
  }
  prv_keepClientId(*ad);
  cDebug::print(DEBUG__INFO, "next CID = ", ad->CID.value_or(""));
  cDebug::print(DEBUG__INFO, "Adurl:", ad->clickUrl);
  cDebug::print(DEBUG__INFO, "Adimg:", ad->imageUrl);
  if (!ad->hasAdvert) {
    cDebug::print(DEBUG__WARN, "advert reply without tns:Url or tns:Image: no advert");
    return std::nullopt;
  }
  return ad;
}

void cInnerActive::prv_keepClientId(const cIaAdData& ad) {
  if (!ad.hasClient) return;  // the stored id stays as it was
  cSettings::set(cidKey, ad.CID ? kiln::Value(*ad.CID) : kiln::Value());
  cSettings::commit();
}

void cInnerActive::prv_download(const std::string& imageUrl, std::uint64_t request,
                                ImageReady ready) {
  // Only web addresses are fetched: a reply must not make the app read a local file.
  if (!kiln::isOpenableUrl(imageUrl)) {
    cDebug::print(DEBUG__WARN, "advert image address refused (not http or https): ", imageUrl);
    return;
  }
  std::optional<std::string> folder = kiln::Engine::current().device().documentsFolder();
  if (!folder || !state().network.loadRemoteImage) {
    cDebug::print(DEBUG__WARN, "advert image not loaded: no documents folder or no downloader");
    return;
  }
  std::string path = (std::filesystem::path(*folder) / remoteImageFile).string();
  // Only the newest advert's image is shown: an older one finishing late would bring back an
  // advert already replaced (in a file that the newer one has overwritten) or hidden.
  state().network.loadRemoteImage(imageUrl, path, [request, ready](kiln::PictureRef picture) {
    if (request != state().requests_) {
      cDebug::print(DEBUG__INFO, "advert image of an older request dropped");
      return;
    }
    ready(picture);
  });
}

void cInnerActive::onLoadRemoteImage(const kiln::PictureRef& picture) {
  if (!picture) {
    cDebug::print(DEBUG__WARN, "advert image failed to load: nothing shown");
    return;
  }
  if (state().fullScreenAd) {
    cDebug::print(DEBUG__INFO, "removing old ad");
    hide();
  }
  cDebug::print(DEBUG__INFO, "ad image loaded");
  auto image = std::make_shared<kiln::Image>(picture);
  image->setId(advertId);
  image->addEventListener("tap", [](kiln::TouchEvent&) { return tap(); });
  kiln::Engine& engine = kiln::Engine::current();
  kiln::GroupRef group = state().adGroup.lock();
  (group ? group : engine.stage().root())->insert(image);
  utility::moveToScreenCentre(image);
  state().fullScreenAd = image;
  engine.trace().write("ad.show", kiln::Table{{"kind", "fullscreen"}});
}

bool cInnerActive::tap() {
  std::string url = state().adData ? state().adData->clickUrl : "";
  cDebug::print(DEBUG__INFO, "ad touched:", url);
  // The device opens web addresses only; anything else is refused there, logged and traced.
  if (!url.empty()) kiln::Engine::current().device().openUrl(url);
  return true;
}

void cInnerActive::hide() {
  ++state().requests_;  // what is still on its way is for an advert no longer wanted
  if (!state().fullScreenAd) return;
  state().fullScreenAd->removeSelf();  // its tap listener goes with it
  state().fullScreenAd = nullptr;
  kiln::Engine::current().trace().write("ad.hide", kiln::Table{{"kind", "fullscreen"}});
}

kiln::BannerSource cInnerActive::bannerSource(kiln::BannerSource fallback) {
  return [fallback](const kiln::Table& options, kiln::BannerReady ready) {
    if (!state().network.isNetReachable || !state().network.isNetReachable())
      return fallback(options, ready);
    // The banner's own size; not full screen.
    const kiln::Stage& stage = kiln::Engine::current().stage();
    double w = std::min(stage.width(), stage.height());
    double h = std::round(w * kiln::AdvertService::kBannerAspect);
    prv__fetchAd(
        _buildUrl({.w = w, .h = h}), [fallback, options, ready](std::optional<cIaAdData> ad) {
          if (!ad || !kiln::isOpenableUrl(ad->imageUrl)) return fallback(options, ready);
          std::optional<std::string> folder = kiln::Engine::current().device().documentsFolder();
          if (!folder || !state().network.loadRemoteImage) return fallback(options, ready);
          std::string path = (std::filesystem::path(*folder) / "bannerfile").string();
          state().network.loadRemoteImage(ad->imageUrl, path,
                                          [ready, click = ad->clickUrl](kiln::PictureRef p) {
                                            if (p) ready({p, click});
                                          });
        });
  };
}

}  // namespace vexmap
