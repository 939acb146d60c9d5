/*
 * Builds the login panel as one group of display objects and puts it in the stage's popup layer,
 * where it stays as long as the FacebookPrompt object lives. Children are placed relative to the
 * group's origin, which is then moved to the middle of the stage. A tap on Cancel only calls back;
 * taking the prompt down is left to whoever owns the object.
 */
#include "kiln/services/facebook_prompt.h"

#include <algorithm>

#include "kiln/display/shapes.h"
#include "kiln/display/stage.h"
#include "kiln/display/text.h"
#include "kiln/services/facebook.h"
#include "kiln/widgets/push_button.h"

namespace kiln {
namespace {

constexpr double kMargin = 20;
constexpr double kPanelHeight = 300;

// A line of the panel, made smaller when it would be wider than `maxWidth` (a long address).
std::shared_ptr<Text> line(const std::string& text, double size, double y, Colour colour,
                           double maxWidth) {
  TextStyle style;
  style.size = size;
  auto t = std::make_shared<Text>(text, style);
  t->setColour(colour);
  t->setPosition(0, y);
  // The width is measured at the full font size, then both axes shrink alike so the letters keep
  // their shape: 400 wide with 320 allowed gives a scale of 0.8. Shorter lines are not enlarged.
  double width = t->geometry().width();
  if (width > maxWidth) t->setScale(maxWidth / width, maxWidth / width);
  return t;
}

}  // namespace

FacebookPrompt::FacebookPrompt(Stage& stage, const std::string& address,
                               const std::string& userCode, std::function<void()> onCancel)
    : group_(std::make_shared<Group>()) {
  group_->setId(FacebookService::kPromptId);
  // Drawn about the centre of the stage; the shade covers all of it and takes every touch, so
  // the scene beneath cannot be used while the login waits.
  auto shade = std::make_shared<Rect>(stage.width(), stage.height());
  shade->setFill(Colour::rgb255(0, 0, 0, 160));
  shade->addEventListener("touch", [](TouchEvent&) { return true; });
  shade->addEventListener("tap", [](TouchEvent&) { return true; });
  group_->insert(shade);

  // Uses the shorter side, so the panel fits in either orientation: a 320 by 480 stage gives a
  // width of 280, and 240 for the text lines.
  double width = std::min(stage.width(), stage.height()) - 2 * kMargin;
  auto panel = std::make_shared<Rect>(width, kPanelHeight, 12);
  panel->setFill(Colour::rgb255(250, 250, 250));
  panel->setStroke(Colour::rgb255(59, 89, 152), 3);
  group_->insert(panel);

  const Colour ink = Colour::rgb255(30, 30, 30);
  const double fit = width - 2 * kMargin;
  group_->insert(line("Log in to Facebook", 24, -110, Colour::rgb255(59, 89, 152), fit));
  group_->insert(line("On your phone or computer, visit", 16, -70, ink, fit));
  group_->insert(line(address, 18, -42, ink, fit));
  group_->insert(line("and enter the code", 16, -12, ink, fit));
  group_->insert(line(userCode, 34, 28, ink, fit));

  PushButtonDef def = defaultPushButtonDef();
  def.label = "Cancel";
  def.labelSize = 24;
  // The callback is captured by copy because the constructor's parameter is gone by the time of a
  // tap. Only the "release" phase cancels, and an empty callback is skipped, since calling one
  // would throw.
  def.onEvent = [onCancel](const PushButtonEvent& e) {
    if (e.phase == "release" && onCancel) onCancel();
    return true;
  };
  auto cancel = PushButton::create(std::move(def));
  cancel->setId(FacebookService::kCancelId);
  cancel->setPosition(0, 100);
  group_->insert(cancel);

  group_->setPosition(stage.width() / 2, stage.height() / 2);
  stage.addLayer(Stage::kPopupLayer, Stage::kPopupZ)->insert(group_);
}

FacebookPrompt::~FacebookPrompt() {
  group_->removeSelf();
}

}  // namespace kiln
