// The main scene ("main"), the hub of the app: the road map, the navigator over it, the advert
// banner and, on demand, the options overlay leading to the other screens.
//
// Overlay states: closed (optionsOpen and inAnim clear), opening (inAnim), open (optionsOpen),
// closing (both); requests to open or close are ignored while an animation runs, and the
// overlay opens, closes and takes its options only while the main screen shows. The navigator
// is paused from the start of the opening until the end of the closing, and whenever another
// screen is shown; a nag still rising when the overlay opens is dropped. Every third nag start
// brings the advert break; the nag plays on behind it.
//
// Under the banner's strip (beside it, on a screen started sideways) the caption strip shows
// the words of each clip while the screen shows, clear of the car; the sound switch sits in the
// top-right corner (the bottom-right one sideways), away while the overlay is up.
#pragma once

#include <cstdint>
#include <memory>

#include "kiln/device/runtime_events.h"
#include "vexmap/lib/cCards.h"
#include "vexmap/lib/cKeyHold.h"
#include "vexmap/obj/cCaptionStrip.h"
#include "vexmap/obj/cNagger.h"
#include "vexmap/widget/cToggleWidget.h"
#include "vexmap/widget/ccBackground.h"

namespace vexmap {

class cMainScene : public cScene, public std::enable_shared_from_this<cMainScene> {
 public:
  static constexpr const char* Background_portrait = "images/bg/mapp.jpg";
  static constexpr const char* Background_landscape = "images/bg/mapl.jpg";

  cMainScene() { sceneName = "main"; }

  // Registers the scene with the scene manager (which runs its createScene).
  static std::shared_ptr<cMainScene> load();

  void createScene();
  void createView();
  void enterScene();
  void exitScene();
  // The hardware keys while the scene is shown: true when handled.
  bool key(const kiln::KeyEvent& event);

  void onStartedNag(const kiln::Table& event);
  void onFinishedCarAnim(const kiln::Table& event);
  void onNagComplete(const kiln::Table& event);
  void onOptionsOpened(const kiln::Table& event);
  void onOptionsClosed(const kiln::Table& event);
  void onPressOption(const kiln::Table& event);
  void onPressOptionsBack(const kiln::Table& event);

  void showOptionsMenu();
  void hideOptionsMenu();
  // Whether the main screen is the one showing.
  bool shown() const;
  // Whether the overlay is open and at rest on the main screen.
  bool overlayStill() const;

  bool optionsOpen = false;
  bool inAnim = false;
  struct Objects {
    std::shared_ptr<ccBackground> bg;
    std::shared_ptr<cNagger> nagger;
    kiln::GroupRef optionsGroup;
    std::shared_ptr<cCaptionStrip> caption;
    std::shared_ptr<cToggleWidget> sound;  // the mute ("mute")
  } objects;

 protected:
  cMethod classMethod(std::string_view name) override;

 private:
  void prv_placeSoundAndCaption();

  cKeyHold keys_;  // while the screen shows
};

}  // namespace vexmap
