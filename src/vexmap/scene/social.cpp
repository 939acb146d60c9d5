#include "vexmap/scene/social.h"

#include "vexmap/lib/cAnalytics.h"
#include "vexmap/lib/cColours.h"
#include "vexmap/lib/cDebug.h"
#include "vexmap/lib/utility.h"
#include "vexmap/obj/cFacebooklike.h"
#include "vexmap/requires/AppGlobals.h"
#include "vexmap/scene/input.h"
#include "vexmap/widget/cThanks.h"
#include "vexmap/widget/cWarning.h"

namespace vexmap {

std::shared_ptr<cSocialScene> cSocialScene::load() {
  auto scene = std::make_shared<cSocialScene>();
  cCards::createScene(scene);
  return scene;
}

cMethod cSocialScene::classMethod(std::string_view name) {
  static const cMethodTable<cSocialScene> table{
      {"createScene", &cSocialScene::createScene},
      {"createView", &cSocialScene::createView},
      {"enterScene", &cSocialScene::enterScene},
      {"exitScene", &cSocialScene::exitScene},
      {"onInputTap", &cSocialScene::onInputTap},
      {"onChangeText", &cSocialScene::onChangeText},
      {"onFbLikePress", &cSocialScene::onFbLikePress},
      {"onBackButtonPress", &cSocialScene::onBackButtonPress},
      {"onFBLikeStep", &cSocialScene::onFBLikeStep},
      {"onFBLikeError", &cSocialScene::onFBLikeError},
      {"onFBLikeSuccess", &cSocialScene::onFBLikeSuccess},
      {"onFBLikeFinish", &cSocialScene::onFBLikeFinish},
      {"onPopupClosed", &cSocialScene::onPopupClosed},
  };
  return table.bind(*this, name);
}

void cSocialScene::createScene() {
  text = defaultText;
  const auto& flow = cFacebooklike::get();
  for (const char* event : {"onFBLikeError", "onFBLikeStep", "onFBLikeFinish", "onFBLikeSuccess"})
    flow->addListener(event, shared_from_this());
}

// ---- Layout

void cSocialScene::createView() {
  const cScreen& screen = utility::Screen();
  background_ = ccBackground::create(Background_portrait, Background_landscape);
  view->insert(background_);

  invitation = prv_makeInvitation();
  view->insert(invitation);
  field = prv_makeField();
  view->insert(field);

  postButton = cButtonWidget::create(postImage);
  postButton->eventName = "onFbLikePress";
  postButton->addListener("onFbLikePress", shared_from_this());
  postButton->setId("post");
  view->insert(postButton);
  prv_layOutColumn();

  backButton = cButtonWidget::create(backImage);
  backButton->eventName = "onBackButtonPress";
  backButton->addListener("onBackButtonPress", shared_from_this());
  backButton->setId("back");
  backButton->setReferencePoint(kiln::ReferencePoint::BottomCenter);
  backButton->setPosition(screen.Centre.x, screen.y + screen.h - backMargin);
  // On a screen too short for the column and Back beneath it (a phone started sideways), Back
  // would cover the post button: it moves to the bottom left corner instead.
  double backTop = screen.y + screen.h - backMargin - backButton->height();
  if (postButton->y() + postButton->height() > backTop) {
    backButton->setReferencePoint(kiln::ReferencePoint::BottomLeft);
    backButton->setPosition(screen.x + backMargin, screen.y + screen.h - backMargin);
  }
  view->insert(backButton);
}

std::shared_ptr<cWidgetDecorator> cSocialScene::prv_makeInvitation() const {
  double width = utility::Screen().w - sideMargin;
  // The frame is `width` wide with the text inset by its padding: the text wraps inside it.
  auto words = cMultiLineText::create(cMultiLineText::Props{
      .text = inviteText,
      .maxWidth = width - 2 * framePadding,
      .maxHeight = textHeight,
      .fontsize = fontSize,
      .align = cMultiLineText::alignMode::left,
      .colour = cColours::getRGB("darkblue"),
  });
  return cWidgetDecorator::create(cWidgetDecorator::Props{
      .widget = words,
      .backColour = cColours::getRGB("dodgerblue"),
      .padding = framePadding,
      .cornerRadius = frameRadius,
      .alpha = inviteAlpha,
      .width = width,
  });
}

std::shared_ptr<cWidgetDecorator> cSocialScene::prv_makeField() {
  double width = utility::Screen().w - sideMargin;
  // What is typed stays inside the frame, which is `width` by `textHeight` with the text inset
  // by its padding: a nag as wide as the frame once ran over its right edge.
  inputField = cMultiLineText::create(cMultiLineText::Props{
      .text = text,
      .maxWidth = width - 2 * framePadding,
      .maxHeight = textHeight - 2 * framePadding,
      .fontsize = fontSize,
      .align = cMultiLineText::alignMode::left,
      .colour = cColours::getRGB("darkcyan"),
  });
  auto framed = cWidgetDecorator::create(cWidgetDecorator::Props{
      .widget = inputField,
      .backColour = cColours::getRGB("antiquewhite"),
      .padding = framePadding,
      .cornerRadius = frameRadius,
      .borderWidth = fieldBorder,
      .borderColour = cColours::getRGB("cornflowerblue"),
      .alpha = fieldAlpha,
      .width = width,
      .height = textHeight,
      .borderInset = fieldBorderInset,
  });
  framed->setId("nagField");
  std::weak_ptr<cReceiver> self = weak_from_this();
  framed->addEventListener("tap", cLibEvents::makeWeakEventClosure(self, "onInputTap").touch());
  return framed;
}

// Invitation, field and post button, each centred across the screen, the column centred on it.
// A decorator's background reaches its padding beyond the widget's origin to the left and above.
void cSocialScene::prv_layOutColumn() {
  const cScreen& screen = utility::Screen();
  double total =
      invitation->bgHeight + columnGap + field->bgHeight + columnGap + postButton->height();
  double top = screen.Centre.y - total / 2;
  for (const auto& framed : {invitation, field}) {
    framed->setPosition(screen.Centre.x - framed->bgWidth / 2 + framed->padding,
                        top + framed->padding);
    top += framed->bgHeight + columnGap;
  }
  postButton->setReferencePoint(kiln::ReferencePoint::TopCenter);
  postButton->setPosition(screen.Centre.x, top);
}

// ---- Entering, leaving, the field and the hidden codes

void cSocialScene::enterScene() {
  paused = false;
  if (background_) background_->resume();
  keys_.take(shared_from_this());
  refresh();
}

void cSocialScene::exitScene() {
  if (background_) background_->pause();
  keys_.release();
  // A warning left open would float over the next screen and swallow its taps.
  for (const auto& kept : popups_)
    if (auto popup = kept.lock()) popup->dismiss();
  popups_.clear();
}

void cSocialScene::refresh() {
  if (!inputField) return;
  cDebug::print(DEBUG__DEBUG, "setting text: ", text);
  inputField->setText(text);
  cDebug::print(DEBUG__DEBUG, "about to check for magic strings");
  checkForCodes();
}

void cSocialScene::checkForCodes() {
  cDebug::print(DEBUG__DEBUG, "checking for magic strings");
  const AppGlobals& globals = AppGlobals::get();
  if (utility::FindNoCase(text, globals.Magic_DEBUG)) {
    cDebug::print(DEBUG__DEBUG, "magic text: debug on");
    cAnalytics::logEvent("MAGIC text - debug on");
    cDebug::setLevel(DEBUG__DEBUG);
    // Saved before the file is switched on: the saved switch is the one this run started with.
    cDebug::saveState();
    cDebug::setWriteToFile(true);
    prv_keep(cWarning::show(debugOnText));
  } else if (utility::FindNoCase(text, globals.Magic_DEBUG_OFF)) {
    cDebug::print(DEBUG__DEBUG, "magic text: debug off");
    cAnalytics::logEvent("MAGIC text - debug off");
    cDebug::setLevel(DEBUG__ERROR);
    cDebug::setWriteToFile(false);
    cDebug::saveState();
    prv_keep(cWarning::show(debugOffText));
  }
}

bool cSocialScene::onInputTap() {
  if (paused) return true;
  auto input = std::dynamic_pointer_cast<cInputScene>(cCards::getScene("input"));
  if (!input) cDebug::throw_("social: there is no input scene");
  input->text = inputField->text;
  if (!instrumentedInput) {
    input->eventName = "onChangeText";
    input->addListener("onChangeText", shared_from_this());
    instrumentedInput = true;
  }
  cCards::gotoScene("input", utility::randomGotoEffect(), 300);
  return true;
}

void cSocialScene::onChangeText(const kiln::Table& event) {
  cDebug::print(DEBUG__DEBUG, "text changed: ", event.get("text"));
  text = event.get("text").asText();
  refresh();
}

// ---- Posting

void cSocialScene::onFbLikePress(const kiln::Table&) {
  // The press comes a moment after the tap; the scene may have been left meanwhile.
  if (paused || cCards::getCurrentSceneName() != sceneName) return;
  cDebug::print(DEBUG__DEBUG, "pressed onFbLikePress");
  paused = true;
  if (text == defaultText) {
    cAnalytics::logEvent("Facebook default caption");
    prv_warn(defaultRefusedText);
    return;
  }
  bubble = cSending::create();
  cFacebooklike::get()->go(text);
}

void cSocialScene::onFBLikeStep(const kiln::Table& event) {
  cDebug::print(DEBUG__DEBUG, event.get("name"), " step:", event.get("step"));
  // Six dots for seven steps: the last step finds none left.
  if (bubble) bubble->removeDot();
}

void cSocialScene::onFBLikeError(const kiln::Table& event) {
  cDebug::print(DEBUG__DEBUG, event.get("name"));
  prv_removeBubble();
  paused = false;
  if (event.get("reason").asText() == "permission") {
    cAnalytics::logEvent("Facebook no permission");
    prv_warn(noPermissionText);
  } else if (event.get("reason").asText() == cFacebooklike::cancelledReason) {
    cAnalytics::logEvent("Facebook login cancelled");
    prv_warn(cancelledText);
  } else {
    cAnalytics::logEvent("Facebook Error");
    prv_warn(failedText);
  }
}

void cSocialScene::onFBLikeSuccess(const kiln::Table&) {
  cAnalytics::logEvent("Facebook Success");
  paused = true;
  prv_keep(cThanks::show(thanksText, "onPopupClosed", cListener(shared_from_this())));
}

void cSocialScene::onFBLikeFinish(const kiln::Table& event) {
  cDebug::print(DEBUG__DEBUG, "completed like", event.get("name"));
  prv_removeBubble();
  paused = false;
}

void cSocialScene::onPopupClosed(const kiln::Table&) {
  cDebug::print(DEBUG__DEBUG, "unpaused: ");
  paused = false;
}

void cSocialScene::prv_removeBubble() {
  if (bubble) bubble->remove();
  bubble = nullptr;
}

void cSocialScene::prv_warn(const std::string& message) {
  prv_keep(cWarning::show(message, "onPopupClosed", cListener(shared_from_this())));
}

void cSocialScene::prv_keep(const std::shared_ptr<cPopup>& popup) {
  std::erase_if(popups_, [](const std::weak_ptr<cPopup>& kept) {
    auto shown = kept.lock();
    return !shown || shown->isGone();
  });
  popups_.push_back(popup);
}

// ---- Leaving

void cSocialScene::onBackButtonPress(const kiln::Table&) {
  if (paused || cCards::getCurrentSceneName() != sceneName) return;
  prv_goBack();
}

bool cSocialScene::key(const kiln::KeyEvent& event) {
  if (paused) return true;
  if (event.keyName != "back") return false;
  // One press goes back once: the release would reach the screen gone back to.
  if (event.phase == "down") prv_goBack();
  return true;
}

void cSocialScene::prv_goBack() {
  cCards::goBack(utility::randomGotoEffect(), 300);
}

}  // namespace vexmap
