// The social scene ("social"): write a nag of your own and post it to Facebook. An invitation,
// the nag text in a framed field and a post button. A tap on the field opens the text input
// scene, whose Done hands the edited text back. The post button runs the posting flow behind a
// sending bubble that loses a dot per step, and ends in a thanks or a warning popup.
//
// The nag text doubles as a hidden switch for the debug log: a text holding the debug-on code
// (anywhere, in any case) turns the log up to DEBUG and on to its file; one holding the
// debug-off code turns it down to ERROR and off. The check runs on every refresh of the field,
// so a code left in the text acts again on each entry to the scene.
//
// States: idle; posting (paused, the bubble shown); thanks or a warning shown. While paused,
// taps on the field and both buttons, and every hardware key, do nothing. The view and the
// text survive leaving the scene; its warnings and thanks do not: they go with it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kiln/device/runtime_events.h"
#include "vexmap/lib/cCards.h"
#include "vexmap/lib/cKeyHold.h"
#include "vexmap/widget/cButtonWidget.h"
#include "vexmap/widget/cMultiLineText.h"
#include "vexmap/widget/cSending.h"
#include "vexmap/widget/cWidgetDecorator.h"
#include "vexmap/widget/ccBackground.h"

namespace vexmap {

class cSocialScene : public cScene, public std::enable_shared_from_this<cSocialScene> {
 public:
  static constexpr const char* Background_portrait = "images/bg/bikerp.jpg";
  static constexpr const char* Background_landscape = "images/bg/bikerl.jpg";
  static constexpr const char* postImage = "images/buttons/fblike.png";
  static constexpr const char* backImage = "images/buttons/back2.png";

  static constexpr const char* defaultText = "Tap here to edit your Nag";
  static constexpr const char* inviteText =
      "Get Famous in two clicks!! We want you to post your best original Nag to Facebook. The "
      "best ones make it into the app";
  static constexpr const char* noPermissionText = "Whoops! you didnt allow me to post";
  static constexpr const char* failedText = "Whoops! Facebook didnt like something";
  static constexpr const char* cancelledText = "Login cancelled";
  static constexpr const char* defaultRefusedText =
      "The default nag is not the one to post to facebook !!";
  static constexpr const char* debugOnText = "turned on debug";
  static constexpr const char* debugOffText = "turned off debug";
  static constexpr const char* thanksText = "thanks for liking us";

  // The column of invitation, field and post button.
  static constexpr double columnGap = 20;
  static constexpr double sideMargin = 50;  // the texts are the screen's width less this
  static constexpr double textHeight = 200;
  static constexpr double fontSize = 30;
  static constexpr double framePadding = 10;
  static constexpr double frameRadius = 12;
  static constexpr double inviteAlpha = 0.9;
  static constexpr double fieldAlpha = 0.7;
  static constexpr double fieldBorder = 5;
  static constexpr double fieldBorderInset = 10;
  static constexpr double backMargin = 20;  // the back button above the bottom

  cSocialScene() {
    sceneName = "social";
    purgeOnExit = false;
  }

  // Registers the scene with the scene manager (which runs its createScene).
  static std::shared_ptr<cSocialScene> load();

  // Sets the default text and listens to the posting flow.
  void createScene();
  void createView();
  void enterScene();
  void exitScene();

  // Shows `text` in the field and acts on the hidden codes it holds.
  void refresh();
  void checkForCodes();

  bool onInputTap();
  void onChangeText(const kiln::Table& event);
  void onFbLikePress(const kiln::Table& event);
  void onBackButtonPress(const kiln::Table& event);
  void onFBLikeStep(const kiln::Table& event);
  void onFBLikeError(const kiln::Table& event);
  void onFBLikeSuccess(const kiln::Table& event);
  void onFBLikeFinish(const kiln::Table& event);
  void onPopupClosed(const kiln::Table& event);
  // While paused every key is swallowed; otherwise the back key goes back.
  bool key(const kiln::KeyEvent& event);

  std::string text;  // the nag text, kept for the whole run
  std::shared_ptr<cMultiLineText> inputField;
  bool paused = false;
  std::shared_ptr<cSending> bubble;  // while a post is under way
  bool instrumentedInput = false;    // registered as the input scene's listener

  std::shared_ptr<cWidgetDecorator> invitation;
  std::shared_ptr<cWidgetDecorator> field;
  std::shared_ptr<cButtonWidget> postButton;
  std::shared_ptr<cButtonWidget> backButton;

 protected:
  cMethod classMethod(std::string_view name) override;

 private:
  std::shared_ptr<cWidgetDecorator> prv_makeInvitation() const;
  std::shared_ptr<cWidgetDecorator> prv_makeField();
  void prv_layOutColumn();
  void prv_removeBubble();
  // Shows a warning whose closing comes back to onPopupClosed.
  void prv_warn(const std::string& message);
  // Keeps a popup this screen showed, to be dismissed when the screen is left.
  void prv_keep(const std::shared_ptr<cPopup>& popup);
  void prv_goBack();

  std::shared_ptr<ccBackground> background_;
  cKeyHold keys_;                              // while the screen shows
  std::vector<std::weak_ptr<cPopup>> popups_;  // shown by this screen, maybe gone since
};

}  // namespace vexmap
