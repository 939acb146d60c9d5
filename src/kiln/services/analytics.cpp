/*
 * Turns each named event into a trace record and one JSON line appended to a journal, which is
 * opened and closed again for each event so that no file stays open between calls.
 */
#include "kiln/services/analytics.h"

#include <filesystem>

#include "kiln/core/json.h"
#include "kiln/core/log.h"
#include "kiln/engine.h"
#include "kiln/platform/files.h"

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
  // Traced before the journal is tried, so the event is in the trace even when the line cannot be
  // kept.
  engine_.trace().write("analytics", Table{{"text", text}});
  Table entry{{"time", static_cast<double>(engine_.clock().wallTime())},
              {"t", engine_.now()},
              {"text", text}};
  auto path = journalPath();
  OutputFile journal;
  // Stands as the reason when there is no path: the chain below then stops before any call that is
  // handed `why`.
  std::string why = "no state folder";
  if (!path || !journal.open(*path, OutputFile::Mode::Append, &why) ||
      !journal.write(toJson(Value(entry)) + "\n", &why) || !journal.close(&why)) {
    logOnce(LogLevel::Warn,
            "analytics: cannot append to the journal " + path.value_or(kJournal) + ": " + why);
  }
}

}  // namespace kiln
