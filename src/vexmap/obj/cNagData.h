// cNagData: the catalogue of voice clips, loaded once from "nags.json" in the resource folder.
// It answers a random direction and a random nag for the navigator, the nag of each road-sign
// picture for the soundboard, and the folder of the nag clips; it reports each nag played.
//
// nags.json: {"folders": {"nags": prefix, "directions": prefix},
//             "directions": [{"name": file}, ...], "nags": [{"name": file, "frame": n}, ...]}
// A clip's path is its folder's prefix followed at once by its name.
#pragma once

#include <map>
#include <string>

#include "kiln/core/value.h"

namespace vexmap {

class cNagData {
 public:
  // Loads the catalogue. A second call logs "nagdata previously initialised" and changes
  // nothing. A missing file throws "cNagData couldnt load file:" and the name; one that is not
  // JSON, the JSON reader's message; one that is not a catalogue, "cNagData: bad catalogue"
  // with the file name and the fault.
  static void init(const std::string& fileName);

  static std::string nagFolder();
  static std::string directionFolder();
  static kiln::Table getRandomDirection();
  static kiln::Table getRandomNag();
  // Tells analytics that this nag is being played: "playing Nag:" followed by its name.
  static void doAnalytics(const kiln::Table& nag);

  static bool initialised() { return state().initialised_; }
  static const kiln::Value& data() { return state().data_; }
  static const kiln::List& available_nags() { return state().available_nags_; }
  // The nag of each road-sign picture, by frame number.
  static const std::map<int, kiln::Table>& frame_nags() { return state().frame_nags_; }

  // What is wrong with a decoded catalogue, or "" when it is one.
  static std::string validate(const kiln::Value& catalogue);

 private:
  static void prv__check_initialised();
  static void prv__initAvailNags();
  static void prv__initNagsByFrame();

  // The catalogue as read in this run.
  struct State {
    bool initialised_ = false;
    kiln::Value data_;
    kiln::List available_nags_;
    std::map<int, kiln::Table> frame_nags_;
  };
  static State& state();
};

}  // namespace vexmap
