#include "vexmap/requires/modules.h"

#include "kiln/services/services.h"
#include "vexmap/lib/cAnalytics.h"
#include "vexmap/lib/cDebug.h"
#include "vexmap/lib/cFacebook.h"
#include "vexmap/lib/cInnerActive.h"
#include "vexmap/obj/cCaptions.h"
#include "vexmap/obj/cFacebooklike.h"
#include "vexmap/obj/cNagData.h"
#include "vexmap/obj/cSoundSwitch.h"
#include "vexmap/requires/AppGlobals.h"
#include "vexmap/requires/run_state.h"
#include "vexmap/scene/about.h"
#include "vexmap/scene/ad.h"
#include "vexmap/scene/input.h"
#include "vexmap/scene/main.h"
#include "vexmap/scene/social.h"
#include "vexmap/scene/soundboard.h"
#include "vexmap/tex/chromefont.h"
#include "vexmap/tex/diamondfont.h"
#include "vexmap/tex/diamondmap.h"
#include "vexmap/widget/cBitmapFont.h"
#include "vexmap/widget/cButtonWidget.h"

namespace vexmap {
namespace {

struct ModulesState {
  std::vector<std::pair<std::string, std::string>> overrides;
  bool loaded = false;
};

constexpr const char* diamondFontImage = "images/fonts/diamondfont.png";

ModulesState& state() {
  return runState<ModulesState>();
}

}  // namespace

// Frame n of the chrome sheet is the n-th capital letter.
void registerChrome() {
  kiln::CharacterSetDef chrome{.frames = tex::chromefont::getSpriteSheetData(),
                               .image = "images/fonts/chromefont.png",
                               .characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
                               .spaceWidth = 50};
  std::string error;
  if (!kiln::Services::current().textEffects().registerSet("chrome", chrome, &error)) {
    cDebug::throw_(error);
  }
}

void setConfigOverrides(std::vector<std::pair<std::string, std::string>> overrides) {
  state().overrides = std::move(overrides);
}

void loadEverything() {
  auto& s = state();
  if (s.loaded) return;
  s.loaded = true;
  cDebug::print(DEBUG__INFO, "loading modules");
  const AppGlobals& globals = AppGlobals::create(s.overrides);

  // The modules, in order: the debug log, the analytics wrapper, the advert client, the bitmap
  // font, the scroller, the toggle and button widgets, the named colours, the scenes ad, main,
  // soundboard, social, about and input, and last the nag catalogue. A module not yet here
  // joins at its place; one with no load work of its own needs no call.
  cDebug::load();
  cAnalytics::load();
  cInnerActive::load();  // loads the HTTP client, which starts watching the network
  // The scroller: nothing to load (its class values are its defaults).
  // The toggle and button widgets: nothing to load (setClassValues sets the press delay).
  // The named colours: nothing to load (the table is built in).
  cAdScene::load();
  cMainScene::load();
  cSoundboardScene::load();
  // What the social scene posts with: the Facebook client and the posting flow on it.
  cFacebook::load();
  cFacebooklike::load();
  cSocialScene::load();  // listens to the posting flow, loaded just before it
  cAboutScene::load();
  cInputScene::load();

  cAnalytics::init(globals.Flurry_APP_ID);
  cNagData::init(globals.nag_json_file);
  registerChrome();
  DiamondFont() = cBitmapFont::create(diamondFontImage, tex::diamondfont::getSpriteSheetData,
                                      kiln::Value(tex::diamondmap::getCharMapping()));
  // With the settings read: the player's mute holds from the first sound, and captions follow
  // the clips.
  cSoundSwitch::apply();
  cCaptions::init();
  cDebug::print(DEBUG__INFO, "modules loaded");
}

void setClassValues() {
  cButtonWidget::state().classDelay = AppGlobals::get().button_delay;
}

bool everythingLoaded() {
  return state().loaded;
}

}  // namespace vexmap
