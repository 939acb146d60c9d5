#include "vexmap/widget/ccBackground.h"

#include <cmath>

#include "kiln/engine.h"
#include "vexmap/lib/cClass.h"
#include "vexmap/lib/cDebug.h"
#include "vexmap/lib/utility.h"

namespace vexmap {
namespace {

// Only measured: a picture is decoded when it is to be shown (see prv_show), so that the one of
// the other orientation costs nothing until the device turns to it.
std::shared_ptr<kiln::Image> loadInto(kiln::Group& group, const std::string& file) {
  kiln::PictureRef picture = kiln::loadPicture(file, nullptr, /*prepare=*/false);
  if (!picture) {
    cDebug::print(DEBUG__WARN, "ccBackground: cannot load picture ", file);
    return nullptr;
  }
  auto image = std::make_shared<kiln::Image>(picture);
  group.insert(image);
  image->setReferencePoint(kiln::ReferencePoint::TopLeft);
  image->setPosition(0, 0);
  return image;
}

}  // namespace

const std::map<std::string, ccBackground::Placement, std::less<>> ccBackground::trans = {
    {"portrait", {"p", 0}},
    {"portraitUpsideDown", {"p", 180}},
    {"landscapeLeft", {"l", 270}},
    {"landscapeRight", {"l", 90}},
};

std::shared_ptr<ccBackground> ccBackground::create(const std::string& portraitFile,
                                                   const std::string& landscapeFile) {
  auto bg = cClass::createGroupInstance<ccBackground>();
  bg->portrait = loadInto(*bg, portraitFile);
  bg->landscape = loadInto(*bg, landscapeFile);
  if (bg->landscape) bg->landscape->setVisible(false);
  bg->image = bg->portrait;
  bg->prv_fit();
  bg->resume();  // decodes the portrait picture
  return bg;
}

ccBackground::~ccBackground() {
  if (listener_ && kiln::Engine::exists() && &kiln::Engine::current() == engine_)
    engine_->events().remove(listener_);
}

void ccBackground::pause() {
  if (!is_listening) return;
  // A screen pauses its background as it goes: its decoded picture (1.5 MB at 480 x 800) is
  // let go before the next screen decodes its own; resume decodes it again.
  if (image) kiln::releasePicture(image->picture());
  if (kiln::Engine::exists() && &kiln::Engine::current() == engine_)
    engine_->events().remove(listener_);
  listener_ = 0;
  is_listening = false;
}

void ccBackground::resume() {
  if (is_listening) return;
  prv_show();
  engine_ = &kiln::Engine::current();
  // Weak: the device's listeners outlive any one screen.
  std::weak_ptr<ccBackground> weak = std::static_pointer_cast<ccBackground>(shared_from_this());
  listener_ = engine_->events().onOrientation([weak](const kiln::OrientationEvent& event) {
    if (auto self = weak.lock()) self->orientation(event);
  });
  is_listening = true;
}

std::shared_ptr<kiln::Image> ccBackground::pictureFor(const std::string& letter) const {
  return letter == "p" ? portrait : landscape;
}

void ccBackground::orientation(const kiln::OrientationEvent& event) {
  auto placement = trans.find(event.type);
  if (placement == trans.end()) {
    cDebug::print(DEBUG__DEBUG, "ccBackground: no picture for orientation ", event.type);
    return;
  }
  const auto& [letter, rotation] = placement->second;
  if (letter != which) {
    // The picture turned away from goes before the other is decoded: both at once would hold
    // two screens' worth for the turn.
    if (image) {
      image->setVisible(false);
      kiln::releasePicture(image->picture());
    }
    image = pictureFor(letter);
    which = letter;
    prv_show();
  }
  if (!image) return;  // its picture was left out
  image->setRotation(prv_turnFromStart(rotation));
  prv_fit();
}

double ccBackground::prv_turnFromStart(double rotation) const {
  // The screen keeps the shape it had at start and the device shows it turned by the turn
  // since then: the picture is turned by the difference, so that it stands upright to the
  // one holding the device. Started upright, that is the table's angle itself.
  auto start = trans.find(engine_->events().startOrientation());
  if (start == trans.end()) return rotation;
  double turn = std::fmod(rotation - start->second.rotation, 360.0);
  return turn < 0 ? turn + 360 : turn;
}

void ccBackground::prv_show() {
  if (!image) return;
  // Decoded now, in the turn's own handler, so that the first frame after it has its picture;
  // the renderer lets the hidden one go once it needs the room (a decoded background is 1.5 MB
  // at 480 x 800).
  kiln::preparePicture(image->picture());
  image->setVisible(true);
}

void ccBackground::prv_fit() {
  if (!image) return;
  utility::ScaleToScreen(image);
  utility::moveToScreenCentre(image);
}

}  // namespace vexmap
