#include "vexmap/lib/cSettings.h"

#include <optional>

#include "kiln/core/json.h"
#include "kiln/core/log.h"
#include "kiln/engine.h"
#include "kiln/platform/files.h"
#include "vexmap/lib/cDebug.h"
#include "vexmap/lib/cJson.h"
#include "vexmap/requires/run_state.h"

namespace vexmap {
namespace {

struct SettingsState {
  kiln::Table data;
  int changed = 0;
  bool loaded = false;
  std::string unusable;  // why the file found at load could not be used; "" when it could
};

SettingsState& state() {
  return runState<SettingsState>();
}

void warn(const std::string& message) {
  if (cDebug::isLoaded()) {
    cDebug::print(DEBUG__WARN, message);
  } else {
    kiln::log(kiln::LogLevel::Warn, message);
  }
}

// A file that could not be used is not replaced: it is moved aside first, so its bytes stay,
// under a name of its own when an earlier one was kept already.
void keepUnusableFile(SettingsState& s) {
  auto path = cJson::pathIn(cJson::Folder::Documents, cSettings::filename);
  if (!path) return;  // the write fails the same way
  std::string error;
  std::optional<std::string> kept;
  if (kiln::pathExists(*path)) {
    kept = kiln::moveAside(*path, *path + cSettings::keptSuffix, &error);
    if (!kept) {
      warn("cSettings: cannot keep " + *path + ": " + error);
      throw cError(std::string("couldnt write file ") + cSettings::filename);
    }
  }
  if (kept) warn("cSettings: " + s.unusable + "; kept it as " + *kept);
  s.unusable.clear();
}

kiln::Table storableMembers(const kiln::Value& decoded) {
  kiln::Table kept;
  if (!decoded.isTable()) return kept;
  for (const auto& [key, value] : decoded.asTable())
    if (cSettings::isStorable(value)) kept.set(key, value);
  return kept;
}

}  // namespace

bool cSettings::isStorable(const kiln::Value& value) {
  return value.isNumber() || value.isBool() || value.isText();
}

kiln::Table cSettings::decode(std::string_view text) {
  auto decoded = kiln::parseJson(text);
  return decoded.value ? storableMembers(*decoded.value) : kiln::Table();
}

void cSettings::load() {
  auto& s = state();
  if (s.loaded) return;
  // Read without the reader's messages: the debug log is not there yet.
  auto path = cJson::pathIn(cJson::Folder::Documents, filename);
  if (path) {
    // What a write cut short by a kill left beside the file.
    kiln::removeStrayTemporaries(*path, ".tmp");
    auto read = cJson::readJson(*path, maxBytes);
    if (read.value && read.value->isTable()) {
      s.data = storableMembers(*read.value);
    } else if (read.found) {
      s.unusable = read.value ? *path + " is not a JSON object" : read.error;
    }
  }
  s.loaded = true;
}

kiln::Value cSettings::get(std::string_view key, const kiln::Value& fallback) {
  if (key.empty()) throw cError("cSettings:Attempting to get with a nil key");
  const kiln::Value& stored = state().data.get(key);
  return stored.isNil() ? fallback : stored;
}

bool cSettings::reduceMotion() {
  const kiln::Value& stored = state().data.get(reduceMotionKey);
  if (stored.isBool()) return stored.asBool();
  return kiln::Engine::current().device().prefersReducedMotion();
}

void cSettings::set(std::string_view key, const kiln::Value& value) {
  if (key.empty()) throw cError("cSettings:Attempting to set with a nil key");
  if (!value.isNil() && !isStorable(value))
    throw cError("cSettings: the value for " + std::string(key) +
                 " is not a number, true/false or text");
  auto& s = state();
  if (s.data.get(key) == value) return;
  s.data.set(std::string(key), value);
  ++s.changed;
}

void cSettings::commit() {
  auto& s = state();
  if (s.changed <= 0) return;
  if (!s.unusable.empty()) keepUnusableFile(s);
  cJson::writeJson(kiln::Value(s.data), filename, cJson::Folder::Documents);
  s.changed = 0;
  if (kiln::Engine::exists())
    kiln::Engine::current().trace().write("settings.write", kiln::Table{{"file", filename}});
}

const kiln::Table& cSettings::data() {
  return state().data;
}
int cSettings::changed() {
  return state().changed;
}
bool cSettings::loaded() {
  return state().loaded;
}

}  // namespace vexmap
