/*
 * Builds the run's single settings record and hands out read-only references to it. create reads
 * the configuration, lays the overrides on top, copies the account values out as text and only
 * then stores the record; get and exists look at that stored record. create therefore has to
 * succeed before get is called.
 */
#include "vexmap/requires/AppGlobals.h"

#include <memory>

#include "kiln/engine.h"
#include "vexmap/lib/cDebug.h"
#include "vexmap/lib/cJson.h"
#include "vexmap/requires/run_state.h"

namespace vexmap {
namespace {

struct AppGlobalsInstance {
  std::unique_ptr<AppGlobals> globals;
};

std::unique_ptr<AppGlobals>& instance() {
  return runState<AppGlobalsInstance>().globals;
}

// An account value of the configuration, as text (a number is written as a whole number).
std::string accountValue(const kiln::Table& config, const char* key) {
  const kiln::Value& v = config.get(key);
  // Empty text counts as no value, so it ends in the throw below, as does a missing key or a value
  // that is neither text nor number.
  if (v.isText() && !v.asText().empty()) return v.asText();
  if (v.isNumber()) return kiln::formatNumber(v.asNumber());
  cDebug::throw_(std::string("AppGlobals: ") + AppGlobals::configFile + " has no value for " + key);
}

}  // namespace

kiln::Table AppGlobals::readConfig(
    const std::vector<std::pair<std::string, std::string>>& overrides) {
  auto decoded = cJson::loadJson(configFile, cJson::Folder::Resources);
  if (!decoded) {
    const std::string& folder = kiln::Engine::current().device().resourceFolder();
    cDebug::throw_(std::string("AppGlobals: no ") + configFile + " in the resource folder " +
                   folder);
  }
  if (!decoded->isTable())
    cDebug::throw_(std::string("AppGlobals: ") + configFile + " is not a JSON object");
  kiln::Table config = decoded->asTable();
  // Applied in order, so for a key given twice, first "1" and then "2", the later "2" stands. A
  // key the configuration lacks is still added after the warning.
  for (const auto& [key, value] : overrides) {
    if (!config.has(key))
      cDebug::print(DEBUG__WARN, "AppGlobals: --set of a key the configuration lacks: ", key);
    config.set(key, value);
  }
  return config;
}

const AppGlobals& AppGlobals::create(
    const std::vector<std::pair<std::string, std::string>>& overrides) {
  // Once the record exists, a further call returns it unchanged and ignores its overrides.
  if (instance()) return *instance();
  auto g = std::make_unique<AppGlobals>();
  g->config = readConfig(overrides);
  g->Facebook_APP_ID = accountValue(g->config, "Facebook_APP_ID");
  g->Facebook_PAGE_URL = accountValue(g->config, "Facebook_PAGE_URL");
  g->Facebook_STORYID = accountValue(g->config, "Facebook_STORYID");
  g->Flurry_APP_ID = accountValue(g->config, "Flurry_APP_ID");
  // Optional: a wall post without a picture is still a wall post.
  g->Facebook_PICTURE_URL = g->config.get("Facebook_PICTURE_URL").asText();
  // Stored last: if reading the file or an account value throws, no half-filled record remains,
  // exists() stays false and a later create starts afresh.
  instance() = std::move(g);
  return *instance();
}

const AppGlobals& AppGlobals::get() {
  if (!instance()) throw cError("AppGlobals used before start-up made it");
  return *instance();
}

bool AppGlobals::exists() {
  return instance() != nullptr;
}

}  // namespace vexmap
