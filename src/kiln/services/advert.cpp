#include "kiln/services/advert.h"

#include <algorithm>

#include "kiln/core/log.h"
#include "kiln/engine.h"

namespace kiln {
namespace {

double numberOr(const Table& options, const char* key, double fallback) {
  const Value& v = options.get(key);
  return v.isNumber() ? v.asNumber() : fallback;
}

}  // namespace

AdvertService::AdvertService(Engine& engine)
    : engine_(engine),
      source_([](const Table&, BannerReady ready) { ready({}); }),
      shade_(std::make_shared<Rect>(1, 1)) {
  shade_->setFill(Colour{0, 0, 0, 1});
  shade_->setAlpha(0);
}

AdvertService::~AdvertService() {
  // Quietly: the service goes with the run (or a test), not because an advert was hidden.
  if (banner_) takeDown();
}

void AdvertService::init(std::string provider, std::string applicationId) {
  provider_ = std::move(provider);
  applicationId_ = std::move(applicationId);
  initialised_ = true;
}

void AdvertService::show(const std::string& type, const Table& options) {
  if (!initialised_) {
    logOnce(LogLevel::Warn, "advert: adverts shown before the service started are dropped");
    return;
  }
  if (type != "banner") {
    logOnce(LogLevel::Warn, "advert: no adverts of type \"" + type + "\"; only banners");
    return;
  }
  std::uint64_t request = ++*request_;
  std::weak_ptr<std::uint64_t> current = request_;
  source_(options, [this, current, request, options](Banner banner) {
    auto latest = current.lock();
    if (!latest || *latest != request) return;  // hidden, asked again, or the service is gone
    if (banner.picture) put(banner, options);
  });
}

void AdvertService::hide() {
  ++*request_;
  if (!banner_) return;
  takeDown();
  engine_.trace().write("ad.hide", Table{{"kind", "banner"}});
}

void AdvertService::put(const Banner& banner, const Table& options) {
  if (banner.picture->size.w <= 0 || banner.picture->size.h <= 0) return;  // nothing to draw
  if (banner_) takeDown();
  auto image = std::make_shared<Image>(banner.picture);
  image->setId(kBannerId);
  image->setReferencePoint(ReferencePoint::TopLeft);
  // Fitted whole into its strip, which is as wide as the screen held upright (in either
  // orientation: a banner across a turned screen would cover a sixth of it) and a banner's
  // height. A served picture of another shape keeps its proportions, centred in the strip: it
  // never reaches beyond it, so it never takes a touch meant for the scene.
  const Stage& stage = engine_.stage();
  const double stripW = std::min(stage.width(), stage.height());
  const double stripH = stripW * kBannerAspect;
  const IntSize& pixels = banner.picture->size;
  const double scale = std::min(stripW / pixels.w, stripH / pixels.h);
  image->setScale(scale, scale);
  image->setPosition(numberOr(options, "x", 0) + (stripW - pixels.w * scale) / 2,
                     numberOr(options, "y", 0) + (stripH - pixels.h * scale) / 2);
  // Touches too, so that a scene listening to touches beneath never sees a tap on the banner.
  image->addEventListener("touch", [](TouchEvent&) { return true; });
  image->addEventListener("tap", [this, banner](TouchEvent&) { return onTap(banner); });
  auto layer = engine_.stage().addLayer(Stage::kAdvertLayer, Stage::kAdvertZ);
  layer->insert(image);
  shade_->setWidth(pixels.w * scale);
  shade_->setHeight(pixels.h * scale);
  shade_->setReferencePoint(ReferencePoint::TopLeft);
  shade_->setPosition(image->x(), image->y());
  layer->insert(shade_);
  banner_ = std::move(image);
  engine_.trace().write("ad.show", Table{{"kind", "banner"}});
}

void AdvertService::takeDown() {
  shade_->removeSelf();
  banner_->removeSelf();
  banner_.reset();
}

bool AdvertService::onTap(const Banner& banner) {
  engine_.trace().write("ad.tap", Table{{"house", banner.house}});
  // The house advert leads to the app's own page; a served one opens its address in the browser.
  if (banner.house) {
    if (houseTap_) houseTap_();
  } else if (!banner.clickUrl.empty()) {
    engine_.device().openUrl(banner.clickUrl);
  }
  return true;
}

BannerSource AdvertService::housePicture(std::string path) {
  // Once the picture has failed to load, it is not tried (nor logged) again.
  auto failed = std::make_shared<bool>(false);
  return [path = std::move(path), failed](const Table&, BannerReady ready) {
    PictureRef picture = *failed ? nullptr : loadPicture(path);
    if (!picture) *failed = true;
    ready({picture, "", true});
  };
}

}  // namespace kiln
