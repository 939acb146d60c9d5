// The soundboard scene ("soundboard"): every nag as a road-sign tile, in a grid that scrolls up
// by itself without end. A tap on a tile plays its nag while the tile dips, swells and tilts;
// meanwhile the list stands still and further taps are ignored. Every third accepted tap
// (counted with the main screen's nags) goes to the advert screen instead.
//
// The view is discarded each time the scene is left and built again on the next visit, so the
// list always starts from its first rows. The Back button silences a playing nag as it leaves;
// a hardware key leaves it playing. STOP (left of Back in the bottom band) or the space key ends
// the nag at once: its tile settles and the board takes taps again. The sound switch sits at the
// band's right end; the words of the nag show on the caption strip, at the top of the list or,
// for a tile in its upper half, at the bottom, clear of the tile.
#pragma once

#include <cstdint>
#include <memory>

#include "kiln/device/runtime_events.h"
#include "vexmap/lib/cAnimator.h"
#include "vexmap/lib/cCards.h"
#include "vexmap/lib/cKeyHold.h"
#include "vexmap/lib/cSpriteGenerator.h"
#include "vexmap/obj/cCaptionStrip.h"
#include "vexmap/widget/cButtonWidget.h"
#include "vexmap/widget/cScroller.h"
#include "vexmap/widget/ccBackground.h"

namespace vexmap {

class cSoundboardScene : public cScene, public std::enable_shared_from_this<cSoundboardScene> {
 public:
  static constexpr const char* sheetImage = "images/funnysigns.png";
  static constexpr int tileSize = 100;
  static constexpr int tileCount = 28;
  // Between tiles of a row, at each side of the screen, and after each row.
  static constexpr int spacing = 30;
  static constexpr int endGap = 200;  // after the last row, before the first comes round again
  static constexpr const char* bandColour = "grey";
  static constexpr double buttonMargin = 5;  // Back above the bottom; half the band's extra
  static constexpr double listPeriod = 40;   // ms between automatic steps
  static constexpr double listStep = 4;
  static constexpr double tileStepTime = 100;  // ms of each step of a tile's animation
  static constexpr const char* Background_portrait = "images/bg/indiap.jpg";
  static constexpr const char* Background_landscape = "images/bg/indial.jpg";
  static constexpr const char* backImage = "images/buttons/back2.png";
  static constexpr const char* stopImage = "images/buttons/stop.png";
  static constexpr double captionMargin = 10;

  // How the tiles fit a screen width: whole columns at full size; a screen too narrow for one
  // (under 190) gets a single column scaled down with its margins.
  struct Layout {
    int columns = 1;
    double scale = 1;
  };
  static Layout layoutFor(double screenWidth);

  cSoundboardScene() {
    sceneName = "soundboard";
    purgeOnExit = true;
  }

  // Registers the scene with the scene manager (which runs its createScene).
  static std::shared_ptr<cSoundboardScene> load();

  void createScene() {}
  void createView();
  void enterScene();
  void exitScene();
  void destroyScene();

  // A tap on a tile; never consumed.
  bool tap(const kiln::Table& event);
  void onButtonPress(const kiln::Table& event);
  void onFinishedAnim(const kiln::Table& event);
  void onStopPress(const kiln::Table& event);
  // Space stops the nag playing; any other hardware key's press leaves the screen (M, the
  // mute, is the app's before it gets here); presses and releases are always handled.
  bool key(const kiln::KeyEvent& event);

  // The view's objects; null while the scene has no view.
  std::shared_ptr<ccBackground> background;
  std::shared_ptr<cScroller> scroller;
  std::shared_ptr<cSpriteGenerator> spritegen;
  std::shared_ptr<cButtonWidget> backButton;
  std::shared_ptr<cButtonWidget> stopButton;   // "stop"
  std::shared_ptr<cToggleWidget> soundSwitch;  // "mute"
  std::shared_ptr<cCaptionStrip> caption;
  bool inTap = false;  // from an accepted tap until its animation has finished
  // The tap animation running, also one that an earlier visit left behind (the back key
  // leaves its nag playing); taps wait for it to end.
  std::shared_ptr<cAnimator> anim8or;
  std::weak_ptr<kiln::DisplayObject> playingTile;  // the tile of anim8or

 protected:
  cMethod classMethod(std::string_view name) override;

 private:
  void prv_buildList(double bottomMargin);
  void prv_playNag(const kiln::DisplayObjectRef& tile, int index);
  // Ends the nag of the tile tapped, at once: silenced, the tile back at rest, the list moving.
  void prv_stopNag();
  // The band's controls beside Back, and the caption strip.
  void prv_addSoundControls(double bandHeight);
  void prv_placeCaption(cCaptionStrip& strip) const;
  // Back to the screen before, or to main where there is none to return to.
  void prv_goBack();
  static bool prv_canReturn();

  cKeyHold keys_;  // while the screen shows
};

}  // namespace vexmap
