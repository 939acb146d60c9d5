#include "kiln/services/analytics.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "kiln/core/json.h"
#include "kiln/core/log.h"
#include "kiln/engine.h"

namespace kiln {

AnalyticsService::AnalyticsService(Engine& engine) : engine_(engine) {}

void AnalyticsService::start(std::string appKey) {
  appKey_ = std::move(appKey);
  started_ = true;
}

std::optional<std::string> AnalyticsService::journalPath() {
  auto folder = engine_.device().stateFolder();
  if (!folder) return std::nullopt;
  return (std::filesystem::path(*folder) / kJournal).string();
}

void AnalyticsService::logEvent(const std::string& text) {
  if (!started_) {
    logOnce(LogLevel::Warn, "analytics: events before the service started are dropped");
    return;
  }
  engine_.trace().write("analytics", Table{{"text", text}});
  Table entry{{"time", static_cast<double>(engine_.clock().wallTime())},
              {"t", engine_.now()},
              {"text", text}};
  auto path = journalPath();
  std::FILE* f = path ? std::fopen(path->c_str(), "a") : nullptr;
  if (!f) {
    logOnce(LogLevel::Warn, "analytics: cannot append to the journal " + path.value_or(kJournal) +
                                ": " + std::strerror(errno));
    return;
  }
  std::string line = toJson(Value(entry)) + "\n";
  bool ok = std::fputs(line.c_str(), f) >= 0;
  ok = std::fclose(f) == 0 && ok;
  if (!ok) logOnce(LogLevel::Warn, "analytics: cannot append to the journal " + *path);
}

}  // namespace kiln
