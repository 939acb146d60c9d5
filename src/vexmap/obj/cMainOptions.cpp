/*
 * Builds, opens and closes the options overlay through one object held in the run state.
 * buildOverlay() has to come before show(), because show() and hide() animate the display objects
 * it stores in `objects`. Each animation reports its end by event name, which classMethod() turns
 * into onOptionsOpened() or onOptionsClosed(). The first of these makes the buttons and switches
 * live; the second marks the overlay closed and lets go of most of its objects. Button presses are
 * only passed on to the listener, while the two switches change their settings here.
 */
#include "vexmap/obj/cMainOptions.h"

#include "kiln/services/advert.h"
#include "vexmap/lib/cAds.h"
#include "vexmap/lib/cAnimator.h"
#include "vexmap/lib/cDebug.h"
#include "vexmap/lib/cSettings.h"
#include "vexmap/lib/utility.h"
#include "vexmap/obj/cCaptions.h"
#include "vexmap/requires/AppGlobals.h"
#include "vexmap/requires/run_state.h"

namespace vexmap {
namespace {

struct MainOptionsInstance {
  std::shared_ptr<cMainOptions> options;
};

std::shared_ptr<cMainOptions>& instance() {
  return runState<MainOptionsInstance>().options;
}

// The veil over the advert banner; none before the advert service has started.
kiln::DisplayObjectRef bannerShade() {
  kiln::AdvertService* service = cAds::advertService();
  return service ? service->shade() : nullptr;
}

}  // namespace

const std::shared_ptr<cMainOptions>& cMainOptions::get() {
  auto& options = instance();
  // Made on first use and owned by a shared_ptr, which shared_from_this() needs when the buttons,
  // switches and animations are wired up.
  if (!options) options = std::make_shared<cMainOptions>();
  return options;
}

// The names here must match the event names given to makeButton() and to the animators in show()
// and hide(), since those events find their handler by this text.
cMethod cMainOptions::classMethod(std::string_view name) {
  static const cMethodTable<cMainOptions> table{
      {"onPressOption", &cMainOptions::onPressOption},
      {"onPressOptionsBack", &cMainOptions::onPressOptionsBack},
      {"onOptionsOpened", &cMainOptions::onOptionsOpened},
      {"onOptionsClosed", &cMainOptions::onOptionsClosed},
  };
  return table.bind(*this, name);
}

std::shared_ptr<cButtonWidget> cMainOptions::makeButton(const char* image, const char* eventName,
                                                        const char* id) {
  auto button = cButtonWidget::create(image);
  button->eventName = eventName;
  button->addListener(eventName, shared_from_this());
  button->setId(id);
  return button;
}

// `state` is an output: the caller's field receives the new text object, so that the ON or OFF can
// be rewritten later without rebuilding the switch.
kiln::GroupRef cMainOptions::makeSwitch(const char* text, const char* id, int row,
                                        std::shared_ptr<kiln::Text>& state,
                                        void (cMainOptions::*onTap)()) {
  const cScreen& screen = utility::Screen();
  auto box = std::make_shared<kiln::Rect>(Motion::width, Motion::height, 12);
  box->setFill(kiln::Colour{0.15, 0.15, 0.15, 0.85});
  box->setStroke(kiln::Colour{1, 1, 1, 1}, 3);
  auto label =
      std::make_shared<kiln::Text>(text, kiln::TextStyle{.font = "", .size = 16, .bold = true});
  label->setPosition(0, -Motion::height / 4 + 2);
  state = std::make_shared<kiln::Text>("", kiln::TextStyle{.font = "", .size = 20, .bold = true});
  state->setPosition(0, Motion::height / 4 - 2);
  auto group = std::make_shared<kiln::Group>();
  group->insert(box);
  group->insert(label);
  group->insert(state);
  group->setId(id);
  group->setReferencePoint(kiln::ReferencePoint::BottomLeft);
  // The bottom-left corner is the reference point, so rows stack upwards by 56 + 20 = 76. On a
  // screen with y 0 and height 480, row 0 has its bottom edge at 460 and row 1 at 384, which
  // leaves 20 between them.
  group->setPosition(screen.x + Motion::margin, screen.y + screen.h - Motion::margin -
                                                    row * (Motion::height + Motion::margin));
  // `objects` holds this group and the group holds the listener, so a shared pointer in the lambda
  // would form a cycle and keep the overlay object alive.
  std::weak_ptr<cMainOptions> weak = shared_from_this();
  // The switch's taps are its own: nothing beneath it gets them.
  group->addEventListener("tap", [weak, onTap](kiln::TouchEvent&) {
    // The handler may ignore the tap because motionLive is false, but the tap is still consumed.
    if (auto self = weak.lock()) ((*self).*onTap)();
    return true;
  });
  return group;
}

namespace {

void showState(const std::shared_ptr<kiln::Text>& state, bool on) {
  // The state texts are null once onOptionsClosed() has reset `objects`.
  if (!state) return;
  state->setText(on ? "ON" : "OFF");
  state->setColour(on ? kiln::Colour{0.4, 1, 0.4, 1} : kiln::Colour{0.8, 0.8, 0.8, 1});
}

}  // namespace

void cMainOptions::showMotionState() {
  showState(objects.motionState, cSettings::reduceMotion());
}

void cMainOptions::showCaptionsState() {
  showState(objects.captionsState, cCaptions::enabled());
}

void cMainOptions::onToggleCaptions() {
  if (!motionLive) return;
  // Shown before the settings are written, as the reduce-motion switch is.
  bool on = !cCaptions::enabled();
  // The new value is passed in directly, because the setting itself changes only on the next line.
  showState(objects.captionsState, on);
  cCaptions::setEnabled(on);
}

void cMainOptions::onToggleMotion() {
  if (!motionLive) return;
  // The setting has to change before showMotionState(), which reads it back to choose the text.
  cSettings::set(cSettings::reduceMotionKey, !cSettings::reduceMotion());
  // Shown first, so that a settings file that cannot be written (an error the log reports)
  // still leaves the switch telling what this run does.
  showMotionState();
  cSettings::commit();
}

kiln::GroupRef cMainOptions::buildOverlay() {
  const cScreen& screen = utility::Screen();
  // Starts from empty fields, so nothing from an earlier overlay is mixed with the new one.
  objects = Objects{};
  objects.overlay = utility::makeOverlay();

  objects.back = makeButton(backimg, "onPressOptionsBack", "optBack");
  objects.back->setReferencePoint(kiln::ReferencePoint::BottomRight);
  objects.back->setPosition(screen.x + screen.w - 20, screen.y + screen.h - 20);

  // The button member is a reference into `objects`, so assigning e.button below fills
  // objects.sounds, objects.facebook and objects.about.
  struct Entry {
    const Option& option;
    std::shared_ptr<cButtonWidget>& button;
    const char* id;
  };
  Entry entries[] = {{sounds, objects.sounds, "optSounds"},
                     {facebook, objects.facebook, "optFacebook"},
                     {info, objects.about, "optInfo"}};
  double columnHeight = 0;
  for (auto& e : entries) {
    e.button = makeButton(e.option.image, "onPressOption", e.id);
    e.button->fields().set("scene", e.option.scene);
    e.button->delay = AppGlobals::get().button_delay;
    columnHeight += e.button->height();
  }
  // Three buttons have two gaps, and the gap of -5 makes neighbours overlap. With buttons 100 high
  // the column is 300 - 10 = 290, so the tops lie at -145, -50 and 45 from the centre and the last
  // bottom edge at 145.
  columnHeight += gap * 2;
  double top = screen.Centre.y - columnHeight / 2;
  for (auto& e : entries) {
    e.button->setReferencePoint(kiln::ReferencePoint::TopCenter);
    e.button->setPosition(screen.Centre.x, top);
    top += e.button->height() + gap;
  }

  objects.motion =
      makeSwitch(Motion::label, "optMotion", 0, objects.motionState, &cMainOptions::onToggleMotion);
  showMotionState();
  objects.captions = makeSwitch(captionsLabel, "optCaptions", 1, objects.captionsState,
                                &cMainOptions::onToggleCaptions);
  showCaptionsState();

  auto group = std::make_shared<kiln::Group>();
  // The veil goes in first so that the buttons and switches lie over it.
  group->insert(objects.overlay);
  for (auto& e : entries) group->insert(e.button);
  group->insert(objects.back);
  group->insert(objects.motion);
  group->insert(objects.captions);
  return group;
}

void cMainOptions::show() {
  if (isOpen) cDebug::throw_("options allready open");
  // Stays true until onOptionsClosed(), so show() also throws while the opening or closing
  // animation is still running.
  isOpen = true;
  // Away, the options are large and transparent and lie over the back button: until they have
  // landed, a tap on them is nobody's choice.
  for (const auto& b : {objects.sounds, objects.facebook, objects.about}) b->pause();
  const cScreen& screen = utility::Screen();
  auto anim = cAnimator::create();
  anim->eventName = std::string("onOptionsOpened");
  anim->addListener("onOptionsOpened", shared_from_this());
  // With motion reduced the veil is at full size from the start and only fades in.
  const bool still = cSettings::reduceMotion();
  cAnimProps veilFrom{.x = screen.Centre.x, .y = screen.Centre.y, .alpha = 0};
  // Otherwise no starting size is set here, and the veil grows through the width and height of the
  // later step.
  if (still) {
    veilFrom.width = screen.w;
    veilFrom.height = screen.h;
  }
  anim->add(objects.overlay, veilFrom, cAnimOptions{.isSetup = true});
  for (const auto& b : {objects.sounds, objects.facebook, objects.about})
    anim->add(b, {.xScale = dropscale, .yScale = dropscale, .alpha = 0},
              cAnimOptions{.isSetup = true});
  // The veil takes the engine's default duration: no time is given. The banner above the
  // screen dims with it.
  if (auto shade = bannerShade()) anim->add(shade, {.alpha = veilAlpha}, cAnimOptions{});
  // The size is given in both cases. With motion reduced the veil already has it, so only the
  // alpha changes.
  anim->add(objects.overlay, {.alpha = veilAlpha, .width = screen.w, .height = screen.h},
            cAnimOptions{.wait = true});
  // Each drop waits for the one before, so the three take 3 x 200 = 600 time units after the veil.
  for (const auto& b : {objects.sounds, objects.facebook, objects.about})
    anim->add(b, {.xScale = landscale, .yScale = landscale, .alpha = 1, .time = speed},
              cAnimOptions{.wait = true, .sfx = sfx.land});
  anim->go();
}

void cMainOptions::hide() {
  if (!isOpen) cDebug::throw_("options not open");
  // These stay paused through the closing; onOptionsOpened() is what resumes buttons.
  for (const auto& b : {objects.back, objects.sounds, objects.facebook, objects.about}) b->pause();
  auto anim = cAnimator::create();
  anim->eventName = std::string("onOptionsClosed");
  anim->addListener("onOptionsClosed", shared_from_this());
  for (const auto& b : {objects.about, objects.facebook, objects.sounds})
    anim->add(b, {.xScale = dropscale, .yScale = dropscale, .alpha = 0, .time = speed},
              cAnimOptions{.wait = true, .sfx = sfx.lift});
  // The switches are plain groups with no pause, so this flag is what stops them from acting
  // during the closing.
  motionLive = false;
  if (auto shade = bannerShade()) anim->add(shade, {.alpha = 0, .time = speed}, cAnimOptions{});
  cAnimProps veilTo{.alpha = 0, .time = speed};
  // Read again here rather than remembered from show(), so flipping the switch while the overlay
  // is open already decides how it closes.
  if (!cSettings::reduceMotion()) {
    veilTo.width = 100;
    veilTo.height = 100;
  }
  anim->add(objects.overlay, veilTo, cAnimOptions{.wait = true});
  anim->go();
}

// The overlay does not close itself on a press; calling hide() is left to the listener.
void cMainOptions::onPressOption(const kiln::Table& event) {
  notify(event);
}

void cMainOptions::onPressOptionsBack(const kiln::Table& event) {
  notify(event);
}

void cMainOptions::onOptionsOpened(const kiln::Table& event) {
  for (const auto& b : {objects.back, objects.sounds, objects.facebook, objects.about})
    if (b) b->resume();
  // Set only once the opening has ended, so a tap during the animation changes no setting.
  motionLive = true;
  notify(event);
}

void cMainOptions::onOptionsClosed(const kiln::Table& event) {
  isOpen = false;
  // isOpen is already false and `objects` still complete at this point, so the listener can read
  // both before the fields are cleared.
  notify(event);
  auto back = objects.back;
  auto motion = objects.motion;
  auto captions = objects.captions;
  // Drops this object's hold on the veil, the option buttons and the state texts.
  objects = Objects{};
  objects.back = back;  // the main scene removes the whole group
  objects.motion = motion;
  objects.captions = captions;
}

}  // namespace vexmap
