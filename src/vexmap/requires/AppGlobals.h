// AppGlobals: the global record of application settings, made once at start-up from fixed
// values and the build's configuration ("config.json" in the resource folder, with the
// command line's --set overrides), and never changed afterwards.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "kiln/core/value.h"

namespace vexmap {

struct AppGlobals {
  std::string InnerActive_APP_ID = "Tovarin_vexmap_Android";
  std::string Facebook_APP_ID;                 // configuration: 15 decimal digits
  std::string Facebook_PAGE_URL;               // configuration: the maker's page
  std::string Facebook_STORYID;                // configuration: two 15-digit numbers joined by "_"
  std::string Facebook_PICTURE_URL;            // configuration: the wall post's picture ("": none)
  std::string Facebook_USER_KEY = "elephant";  // settings keys of the Facebook user details
  std::string Facebook_NAME_KEY = "porpoise";
  std::string Facebook_LINK_KEY = "anteater";
  std::string Flurry_APP_ID;  // configuration: the analytics service's key
  std::string nag_json_file = "nags.json";
  std::string Magic_DEBUG = "plum7";
  std::string Magic_DEBUG_OFF = "plum8";
  int button_delay = 300;  // ms a pressed button shows its pressed picture
  // The whole build configuration, overrides applied: service addresses, links, ids.
  kiln::Table config;

  static constexpr const char* configFile = "config.json";

  // Makes the record from the configuration file and the overrides, once; a missing or broken
  // file, or one without the account values, throws.
  static const AppGlobals& create(
      const std::vector<std::pair<std::string, std::string>>& overrides);
  // The record; throws when it has not been made yet.
  static const AppGlobals& get();
  static bool exists();

  // The configuration with the overrides applied (each override as text).
  static kiln::Table readConfig(const std::vector<std::pair<std::string, std::string>>& overrides);
};

}  // namespace vexmap
