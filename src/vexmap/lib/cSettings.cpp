#include "vexmap/lib/cSettings.h"

#include "kiln/core/json.h"
#include "kiln/engine.h"
#include "vexmap/lib/cDebug.h"
#include "vexmap/lib/cJson.h"

namespace vexmap {
namespace {

struct SettingsState {
  kiln::Table data;
  int changed = 0;
  bool loaded = false;
};

SettingsState& state() {
  static SettingsState s;
  return s;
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
  // Read without the reader's messages: the debug log is not there yet, and a broken settings
  // file is not an error (the next commit replaces it).
  auto path = cJson::pathIn(cJson::Folder::Documents, filename);
  if (path) {
    auto read = cJson::readJson(*path);
    s.data = read.value ? storableMembers(*read.value) : kiln::Table();
  }
  s.loaded = true;
}

kiln::Value cSettings::get(std::string_view key, const kiln::Value& fallback) {
  if (key.empty()) throw cError("cSettings:Attempting to get with a nil key");
  const kiln::Value& stored = state().data.get(key);
  return stored.isNil() ? fallback : stored;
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

void cSettings::reset() {
  state() = SettingsState();
}

}  // namespace vexmap
