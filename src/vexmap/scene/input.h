// The text input scene ("input"): where the social screen's nag text is edited. A title, a
// text area and a Done button. Done hands the edited text back with the event "onChangeText"
// and goes back; the hardware back key goes back without handing anything back.
//
// On a device the text area is the engine's multi-line text box. The simulator has none: a
// framed read-only text stands in for it, and Done appends "-*" to the text so that its return
// to the social screen can still be seen. The text area is made afresh from `text` on each
// entry and removed on exit; it floats above the scene's view rather than being part of it.
// The social screen's prompt ("Tap here to edit your Nag") is the box's placeholder, not its
// text: a visit with the prompt opens an empty box, and Done on an empty box hands the prompt
// back. The simulator's stand-in shows the text as before.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kiln/device/runtime_events.h"
#include "kiln/services/bitmap_text.h"
#include "vexmap/lib/cCards.h"
#include "vexmap/lib/cKeyHold.h"
#include "vexmap/widget/cButtonWidget.h"
#include "vexmap/widget/ccBackground.h"

namespace vexmap {

class cInputScene : public cScene,
                    public cEventSource,
                    public std::enable_shared_from_this<cInputScene> {
 public:
  static constexpr const char* Background_portrait = "images/bg/1swbp.jpg";
  static constexpr const char* Background_landscape = "images/bg/1swbl.jpg";
  static constexpr const char* doneImage = "images/buttons/done.png";
  static constexpr const char* titleText = "INPUT";
  static constexpr const char* titleFont = "chrome";
  static constexpr double titleSpacing = -7;
  static constexpr double titleTop = 20;  // below the top of the screen
  static constexpr const char* simulatorNotice = "Native Text field not supported in simulator..";
  static constexpr const char* simulatorMark = "-*";  // appended by each Done on the simulator
  static constexpr double substituteFontSize = 30;
  static constexpr double substitutePadding = 10;
  static constexpr double substituteRadius = 12;
  static constexpr double substituteAlpha = 0.8;
  static constexpr double minAreaHeight = 100;  // however short the screen

  cInputScene() { sceneName = "input"; }

  // Registers the scene with the scene manager.
  static std::shared_ptr<cInputScene> load();

  void createScene() {}
  void createView();
  void enterScene();
  void exitScene();

  // Done: hands the text back and goes back.
  void onDoneButtonPress(const kiln::Table& event);
  // The back key goes back without handing the text back; other keys are left alone.
  bool key(const kiln::KeyEvent& event);
  // A tap on the scene's background: hides the keyboard, the visit goes on.
  bool onBGTap();

  std::string text;  // the text being edited; the social scene sets it before each visit
  std::string eventName = "onChangeText";
  // The text area: the control shown now, its top, the gap above and below it, its height.
  struct Native {
    kiln::DisplayObjectRef control;
    double y = 0;
    double border = 20;
    double maxHeight = 300;  // lowered where the screen is too short for it and Done
  } native;

  std::shared_ptr<kiln::BitmapText> title;
  std::shared_ptr<cButtonWidget> doneButton;

 protected:
  cMethod classMethod(std::string_view name) override;

 private:
  kiln::DisplayObjectRef prv_makeTextBox() const;
  kiln::DisplayObjectRef prv_makeSubstitute() const;
  void prv_goBack();

  std::shared_ptr<ccBackground> background_;
  cKeyHold keys_;  // while the screen shows
};

}  // namespace vexmap
