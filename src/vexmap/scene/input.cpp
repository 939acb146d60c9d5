#include "vexmap/scene/input.h"

#include <algorithm>

#include "kiln/engine.h"
#include "kiln/services/services.h"
#include "kiln/widgets/text_box.h"
#include "vexmap/lib/cColours.h"
#include "vexmap/lib/cDebug.h"
#include "vexmap/lib/utility.h"
#include "vexmap/scene/social.h"
#include "vexmap/widget/cMultiLineText.h"
#include "vexmap/widget/cWidgetDecorator.h"

namespace vexmap {

std::shared_ptr<cInputScene> cInputScene::load() {
  auto scene = std::make_shared<cInputScene>();
  cCards::createScene(scene);
  return scene;
}

cMethod cInputScene::classMethod(std::string_view name) {
  static const cMethodTable<cInputScene> table{
      {"createScene", &cInputScene::createScene},
      {"createView", &cInputScene::createView},
      {"enterScene", &cInputScene::enterScene},
      {"exitScene", &cInputScene::exitScene},
      {"onDoneButtonPress", &cInputScene::onDoneButtonPress},
      {"onBGTap", &cInputScene::onBGTap},
  };
  return table.bind(*this, name);
}

void cInputScene::createView() {
  const cScreen& screen = utility::Screen();
  background_ = ccBackground::create(Background_portrait, Background_landscape);
  view->insert(background_);
  std::weak_ptr<cReceiver> self = weak_from_this();
  view->addEventListener("tap", cLibEvents::makeWeakEventClosure(self, "onBGTap").touch());

  std::string error;
  title =
      kiln::Services::current().textEffects().newText(titleFont, titleText, titleSpacing, &error);
  if (!title) cDebug::throw_("input: no title:", error);
  title->setReferencePoint(kiln::ReferencePoint::TopCenter);
  title->setPosition(screen.Centre.x, screen.y + titleTop);
  view->insert(title);

  native.y = title->contentBounds().yMax + native.border;

  doneButton = cButtonWidget::create(doneImage);
  doneButton->eventName = "onDoneButtonPress";
  doneButton->addListener("onDoneButtonPress", shared_from_this());
  doneButton->setId("done");
  doneButton->setReferencePoint(kiln::ReferencePoint::TopCenter);
  // A screen too short for the whole area (a phone started sideways) gets a lower one, so that
  // Done stays on the screen.
  double room =
      screen.y + screen.h - native.border - doneButton->height() - native.border - native.y;
  native.maxHeight = std::max(minAreaHeight, std::min(native.maxHeight, room));
  doneButton->setPosition(screen.Centre.x, native.y + native.maxHeight + native.border);
  view->insert(doneButton);
}

void cInputScene::enterScene() {
  if (background_) background_->resume();
  keys_.take(shared_from_this());
  native.control = utility::isSimulator() ? prv_makeSubstitute() : prv_makeTextBox();
  native.control->setId("textBox");
  // Over the scene's view, in the scene layer: not part of the view, so a tap on it is not a
  // tap on the background.
  kiln::Engine::current().stage().root()->insert(native.control);
}

kiln::DisplayObjectRef cInputScene::prv_makeTextBox() const {
  const cScreen& screen = utility::Screen();
  kiln::TextBoxDef def = kiln::defaultTextBoxDef();
  def.width = screen.w;
  def.height = native.maxHeight;
  // The social screen's prompt is no text to edit: the box opens empty and shows it greyed.
  def.placeholder = cSocialScene::defaultText;
  if (text != def.placeholder) def.text = text;
  def.editable = true;
  auto box = kiln::TextBox::create(std::move(def));
  box->setPosition(screen.x, native.y);
  return box;
}

kiln::DisplayObjectRef cInputScene::prv_makeSubstitute() const {
  const cScreen& screen = utility::Screen();
  auto shown = cMultiLineText::create(cMultiLineText::Props{
      .text = simulatorNotice + text,
      // Inside the frame, which is inset by its padding on each side.
      .maxWidth = screen.w - 2 * substitutePadding,
      .maxHeight = native.maxHeight - 2 * substitutePadding,
      .fontsize = substituteFontSize,
      .align = cMultiLineText::alignMode::left,
      .colour = cColours::getRGB("darkblue"),
  });
  auto framed = cWidgetDecorator::create(cWidgetDecorator::Props{
      .widget = shown,
      .backColour = cColours::getRGB("dodgerblue"),
      .padding = substitutePadding,
      .cornerRadius = substituteRadius,
      .alpha = substituteAlpha,
      .width = screen.w,
      .height = native.maxHeight,
  });
  framed->setReferencePoint(kiln::ReferencePoint::TopCenter);
  framed->setPosition(screen.Centre.x, native.y);
  return framed;
}

void cInputScene::exitScene() {
  if (background_) background_->pause();
  // A focused box leaving the display takes the keyboard with it.
  if (native.control) native.control->removeSelf();
  native.control = nullptr;
  keys_.release();
}

void cInputScene::onDoneButtonPress(const kiln::Table&) {
  // The press is reported a moment after the tap: the back key may have left the scene since.
  if (cCards::getCurrentSceneName() != sceneName) return;
  if (!utility::isSimulator()) {
    if (auto box = std::dynamic_pointer_cast<kiln::TextBox>(native.control)) {
      // An empty box hands the prompt back: the field shows it again, and it is not posted.
      text = box->text().empty() ? box->placeholder() : box->text();
    }
    kiln::Engine::current().keyboard().clearFocus();
  } else {
    text += simulatorMark;
  }
  notify(kiln::Table{{"name", eventName}, {"text", text}});
  prv_goBack();
}

bool cInputScene::key(const kiln::KeyEvent& event) {
  if (event.keyName != "back") return false;
  // One press goes back once: the release would reach the screen gone back to.
  if (event.phase == "down") prv_goBack();
  return true;
}

bool cInputScene::onBGTap() {
  if (utility::isSimulator()) {
    cDebug::print(DEBUG__WARN, "input: the keyboard focus cannot be set on the simulator");
  } else {
    kiln::Engine::current().keyboard().clearFocus();
  }
  return true;
}

void cInputScene::prv_goBack() {
  cCards::goBack(utility::randomGotoEffect(), 300);
}

}  // namespace vexmap
