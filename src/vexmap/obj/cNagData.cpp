/*
 * Loads the catalogue of voice clips once per run, refuses one that is malformed, and then answers
 * lookups from memory. init() checks the decoded JSON, stores it, and derives from it a list of
 * nags to draw from and a map from frame number to nag. The folder and random lookups throw until
 * init() has succeeded. They read fields without checking types, relying on validate() having done
 * so.
 */
#include "vexmap/obj/cNagData.h"

#include <cmath>

#include "vexmap/lib/cAnalytics.h"
#include "vexmap/lib/cDebug.h"
#include "vexmap/lib/cJson.h"
#include "vexmap/lib/utility.h"
#include "vexmap/requires/run_state.h"

namespace vexmap {
namespace {

// Returns the first fault as text, or "" when there is none. Entries count from 1, so a third nag
// without a name gives "nags entry 3 has no name".
std::string checkClips(const kiln::Value& list, const std::string& kind, bool withFrames) {
  if (!list.isList()) return "'" + kind + "' is not a list";
  if (list.asList().empty()) return "'" + kind + "' is empty";
  std::size_t n = 0;
  for (const auto& clip : list.asList()) {
    ++n;
    std::string where = kind + " entry " + std::to_string(n);
    if (!clip.isTable()) return where + " is not a record";
    if (!clip["name"].isText() || clip["name"].asText().empty()) return where + " has no name";
    // Directions need only a name; the frame number is checked for nags alone.
    if (!withFrames) continue;
    const kiln::Value& frame = clip["frame"];
    // A missing or non-numeric frame is refused, and so is 2.5, because its floor is 2. The upper
    // limit keeps the later cast to int within a 32-bit range.
    double f = frame.asNumber(0);
    if (!frame.isNumber() || f < 1 || f != std::floor(f) || f > 1e9)
      return where + " (" + clip["name"].asText() + ") has no whole frame number from 1";
  }
  return "";
}

}  // namespace

cNagData::State& cNagData::state() {
  return runState<State>();
}

// Each level's type is tested before anything is looked up inside it. A folder prefix may be empty
// text, but a clip name may not.
std::string cNagData::validate(const kiln::Value& catalogue) {
  if (!catalogue.isTable()) return "it is not a JSON object";
  const kiln::Value& folders = catalogue["folders"];
  if (!folders.isTable()) return "it has no 'folders'";
  for (const char* kind : {"nags", "directions"})
    if (!folders[kind].isText()) return std::string("'folders' has no text '") + kind + "'";
  if (auto fault = checkClips(catalogue["directions"], "directions", false); !fault.empty())
    return fault;
  return checkClips(catalogue["nags"], "nags", true);
}

void cNagData::init(const std::string& fileName) {
  if (state().initialised_) {
    cDebug::print(DEBUG__ERROR, "nagdata previously initialised");
    return;
  }
  auto decoded = cJson::loadJson(fileName);
  cDebug::print(DEBUG__DEBUG, "loading filename:", fileName);
  if (!decoded) cDebug::throw_("cNagData couldnt load file:", fileName);
  // A catalogue the rest of the app cannot use stops start-up here, not at the first nag.
  if (auto fault = validate(*decoded); !fault.empty())
    cDebug::throw_("cNagData: bad catalogue", fileName + ":", fault);
  // Stored first because both steps below read data_. The flag is set last, so an init() that
  // throws leaves the catalogue uninitialised and can be called again.
  state().data_ = *decoded;
  prv__initAvailNags();
  prv__initNagsByFrame();
  state().initialised_ = true;
}

void cNagData::prv__initAvailNags() {
  state().available_nags_ = kiln::List();
  for (const auto& nag : state().data_["nags"].asList()) state().available_nags_.push(nag);
}

// validate() has ensured whole numbers from 1 to 1e9, so the cast to int loses nothing.
void cNagData::prv__initNagsByFrame() {
  state().frame_nags_.clear();
  // Walked in file order: of two nags on one frame, the later owns it.
  for (const auto& nag : state().data_["nags"].asList())
    state().frame_nags_[static_cast<int>(nag["frame"].asNumber())] = nag.asTable();
}

void cNagData::prv__check_initialised() {
  if (!state().initialised_) cDebug::throw_("CNagData not initialised");
}

std::string cNagData::nagFolder() {
  prv__check_initialised();
  return state().data_["folders"]["nags"].asText();
}

std::string cNagData::directionFolder() {
  prv__check_initialised();
  return state().data_["folders"]["directions"].asText();
}

kiln::Table cNagData::getRandomDirection() {
  prv__check_initialised();
  // validate() refuses an empty list, so there is always a direction to pick.
  return utility::getRandomItem(state().data_["directions"].asList()).asTable();
}

kiln::Table cNagData::getRandomNag() {
  prv__check_initialised();
  // Draws from the separate list filled by prv__initAvailNags(), not from data_.
  return utility::getRandomItem(state().available_nags_).asTable();
}

// Works from the given record alone, so it needs no loaded catalogue.
void cNagData::doAnalytics(const kiln::Table& nag) {
  cAnalytics::logEvent("playing Nag:" + nag.get("name").asText());
}

}  // namespace vexmap
