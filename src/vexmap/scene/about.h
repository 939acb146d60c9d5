// The About scene ("about"): the credits, a list that rises by itself without end from the
// bottom of an empty window, over a dusk photograph across which road signs tumble. A horn
// switch at the bottom right turns looping music on and off and the choice is kept in the
// settings ("musac": true means the music is off, so a first run is silent). Back and the
// back key return to where the screen was reached from.
//
// The credits are read from "credits.json" in the resource folder; the addresses of their
// links are the `link_*` keys of the build configuration. The view stays hidden when the scene
// is left; the main scene purges it on its own entry, so every visit starts afresh.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kiln/device/runtime_events.h"
#include "vexmap/lib/cCards.h"
#include "vexmap/lib/cKeyHold.h"
#include "vexmap/lib/cSoundPlayer.h"
#include "vexmap/obj/cRoadSigns.h"
#include "vexmap/widget/cButtonWidget.h"
#include "vexmap/widget/cScroller.h"
#include "vexmap/widget/cToggleWidget.h"
#include "vexmap/widget/ccBackground.h"

namespace vexmap {

class cAboutScene : public cScene, public std::enable_shared_from_this<cAboutScene> {
 public:
  struct Scale {
    static constexpr double chrome = 0.5;   // the headings' chrome lettering
    static constexpr double diamond = 0.8;  // the names' diamond lettering
  };
  struct Gaps {
    static constexpr double section = 30;  // between groups of rows
    static constexpr double big = 200;     // between the major parts
    static constexpr double large = 400;   // after the last row
  };
  struct Sound {
    static constexpr const char* file = "audio/music/80kcredits.mp3";
    static constexpr const char* key = "musac";  // true: the music is off
  };
  static constexpr const char* Background_portrait = "images/bg/duskrowp.jpg";
  static constexpr const char* Background_landscape = "images/bg/duskrowl.jpg";
  static constexpr const char* button = "images/buttons/back2.png";
  static constexpr const char* toggleImg = "images/buttons/carhorn.png";  // on left, off right
  static constexpr const char* creditsFile = "credits.json";
  static constexpr const char* headingFont = "chrome";  // registered at start-up
  static constexpr double buttonMargin = 2;  // above and below the taller of Back and the horn
  static constexpr double hornMargin = 5;    // the switch's right edge from the screen's
  static constexpr double buttonGap = 10;    // kept between Back and the switch
  static constexpr const char* bandColour = "grey";
  static constexpr double listPeriod = 40;  // ms between automatic steps
  static constexpr double listStep = 4;
  // Of the credits' text rows unless they say: most fit across the narrowest screen at it. A
  // wider screen takes them larger, in proportion, up to the largest.
  static constexpr double textSize = 20;
  static constexpr double narrowScreen = 480;  // units across
  static constexpr double largestTextSize = 32;
  static constexpr double sideMargin = 16;  // kept clear at both sides of the credits
  // The pale strip behind a text row, its ends `padding` of the text's size beyond the words.
  struct Strip {
    static constexpr const char* colour = "white";
    static constexpr double alpha = 0.95;
    static constexpr double padding = 0.3;
  };

  enum class Side { left, right };

  cAboutScene() { sceneName = "about"; }

  // Registers the scene with the scene manager (which runs its createScene).
  static std::shared_ptr<cAboutScene> load();

  void createScene() {}
  void createView();
  void enterScene();
  void exitScene();
  void destroyScene();

  void onButtonPress(const kiln::Table& event);
  // The horn switch: `toggled` true is music off.
  void onToggle(const kiln::Table& event);
  // The back key goes back and is handled; any other key is left alone.
  bool key(const kiln::KeyEvent& event);

  void playMusic();
  void stopMusic();
  // Left at the first call, then right, left ... (the people sections of the credits).
  Side leftOrRight();

  // The view's objects; null while the scene has no view.
  struct Objects {
    std::shared_ptr<ccBackground> background;
    std::shared_ptr<cScroller> scroller;
    std::shared_ptr<cRoadSigns> signs;  // the emitter, tumbling behind the credits
    std::shared_ptr<cToggleWidget> toggle;
    std::shared_ptr<cButtonWidget> back;
    std::shared_ptr<cSoundPlayer> music;  // the running music, or none
  } objs;
  std::optional<Side> lor;  // the side of the last people section

 protected:
  cMethod classMethod(std::string_view name) override;

 private:
  void prv_createButtons();
  double prv_bandHeight() const;
  void prv_createScroller(double bottomMargin);
  void prv_insertRow(const kiln::Table& row, std::optional<double>& section);

  cKeyHold keys_;  // while the screen shows
};

}  // namespace vexmap
