// cSettings: the app's persistent key/value store, one JSON object in "kiln_settings.json" in
// the documents folder. Read once at start, changed in memory, written whole on commit.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "kiln/core/value.h"

namespace vexmap {

class cSettings {
 public:
  static constexpr const char* filename = "kiln_settings.json";
  // Where the first commit keeps a settings file that could not be used, beside it; where one
  // was kept already, ".unreadable.2", ".unreadable.3" and so on: no kept copy is replaced.
  static constexpr const char* keptSuffix = ".unreadable";
  // The largest settings file read.
  static constexpr std::size_t maxBytes = 1 << 20;

  // The options' reduce-motion switch: true, what would move by itself holds still (the
  // credits, the road signs' spin, the options' shade growing).
  static constexpr const char* reduceMotionKey = "reduceMotion";
  // The sound switch and the M key: true, every sound is silent (the clips still run their
  // course, captioned).
  static constexpr const char* muteKey = "mute";
  // The options' captions switch: true, the words of each clip show while it plays; absent,
  // captions are on where there is no sound device.
  static constexpr const char* captionsKey = "captions";

  // Reads the file once. A missing file gives empty settings; so does one that cannot be read
  // (not a regular file, larger than maxBytes) or is not a JSON object, without a message (the
  // debug log is not there yet): the first commit moves it aside to the name with keptSuffix
  // and logs where. Members that are not numbers, true/false or texts are dropped. Temporary
  // files that writes cut short by a kill left beside the file are removed.
  static void load();
  // The stored value, or `fallback` when the key has none (a stored false is a value). An empty
  // key is a missing key: "cSettings:Attempting to get with a nil key".
  static kiln::Value get(std::string_view key, const kiln::Value& fallback = {});
  // Stores a value (nil removes the key) and counts a change when it differs from the stored
  // one. Only numbers, true/false and texts can be stored.
  static void set(std::string_view key, const kiln::Value& value);
  // Writes the whole map when something changed. A failed write (or a file that could not be
  // used and cannot be moved aside) raises "couldnt write file kiln_settings.json" and keeps
  // the count, so the next commit retries.
  static void commit();

  // The reduce-motion choice stored; where none is (or not true/false), what the device
  // prefers.
  static bool reduceMotion();

  static const kiln::Table& data();
  static int changed();
  static bool loaded();

  // The settings that a file's text holds (the rules of `load`).
  static kiln::Table decode(std::string_view text);
  static bool isStorable(const kiln::Value& value);
};

}  // namespace vexmap
