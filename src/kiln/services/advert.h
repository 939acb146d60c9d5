// The advert service: a banner shown at the top of the stage's advert layer, above every
// scene, until it is hidden. Each banner put up is traced as `ad.show`, each one taken down as
// `ad.hide`, both with `kind` "banner"; each tap on it as `ad.tap` with `house` true or false.
//
// Where the banner's picture comes from is a seam (BannerSource), which the app sets: the house
// advert (a picture of the app's in the resource folder, see housePicture), an advert server,
// or both. Until it is set there is nothing to show.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "kiln/core/value.h"
#include "kiln/display/image.h"
#include "kiln/display/picture.h"
#include "kiln/display/shapes.h"

namespace kiln {

class Engine;

// One banner to show: its picture and where a tap on it leads ("": nowhere). The house advert
// leads to what the app set with setHouseTap.
struct Banner {
  PictureRef picture;  // null: there is nothing to show
  std::string clickUrl;
  bool house = false;
};

// Finds the banner for a request's options and calls `ready` once with it, at once or later on
// the run loop's thread. An answer that comes after the banner was hidden or asked for again is
// dropped.
using BannerReady = std::function<void(Banner)>;
using BannerSource = std::function<void(const Table& options, BannerReady ready)>;

class AdvertService {
 public:
  static constexpr const char* kBannerId = "banner";  // automation id
  // A banner's height over its width: the 320 by 50 that advert servers serve.
  static constexpr double kBannerAspect = 50.0 / 320.0;

  explicit AdvertService(Engine& engine);
  ~AdvertService();
  AdvertService(const AdvertService&) = delete;
  AdvertService& operator=(const AdvertService&) = delete;

  // Starts the service for an advert provider and the application's id with it. Shows asked
  // for before it starts are dropped.
  void init(std::string provider, std::string applicationId);
  bool initialised() const { return initialised_; }
  const std::string& provider() const { return provider_; }
  const std::string& applicationId() const { return applicationId_; }

  // Shows an advert of `type`; "banner" is the one type. `x` and `y` of the options are the
  // top-left corner of the banner's strip in content units (0 when absent); the strip is as wide
  // as the stage's shorter side (the screen held upright) and kBannerAspect of that high, and
  // the picture is fitted whole into it, keeping its proportions, centred. The whole
  // options record goes to the source unchanged. A banner on show stays until the new one is ready,
  // which replaces it.
  void show(const std::string& type, const Table& options);
  // Takes the banner away, if one is shown, and drops any banner still being found.
  void hide();

  // The banner on show, or null.
  const std::shared_ptr<Image>& banner() const { return banner_; }
  // A black veil over the banner, which the app fades in and out (its alpha) to dim the banner
  // with what it dims beneath: clear at first. It lies over every banner shown and goes with
  // it; its alpha stays from one banner to the next. It takes no touches.
  const std::shared_ptr<Rect>& shade() const { return shade_; }

  void setBannerSource(BannerSource source) { source_ = std::move(source); }
  // What a tap on the house advert does (nothing until set): the app's own page for it.
  void setHouseTap(std::function<void()> tap) { houseTap_ = std::move(tap); }
  // The house advert: the picture at `path` in the resource folder, leading nowhere. When it
  // cannot be loaded, that is logged once and no banner is shown.
  static BannerSource housePicture(std::string path);

 private:
  void put(const Banner& banner, const Table& options);
  void takeDown();
  // A tap on the banner: opens its address, if it has one, or runs the house tap for the house
  // advert. It never reaches the scene beneath.
  bool onTap(const Banner& banner);

  Engine& engine_;
  std::string provider_;
  std::string applicationId_;
  bool initialised_ = false;
  BannerSource source_;
  std::function<void()> houseTap_;
  std::shared_ptr<Image> banner_;
  std::shared_ptr<Rect> shade_;
  // Bumped by every show and hide, so that a late answer to an older request is dropped; the
  // answer holds it weakly, so one that outlives the service is dropped too.
  std::shared_ptr<std::uint64_t> request_ = std::make_shared<std::uint64_t>(0);
};

}  // namespace kiln
