// The analytics service: named events of an app, each kept with its time as one JSON line in
// a journal in the device's state folder ("analytics.jsonl"), and traced as `analytics`.
#pragma once

#include <optional>
#include <string>

namespace kiln {

class Engine;

class AnalyticsService {
 public:
  static constexpr const char* kJournal = "analytics.jsonl";

  explicit AnalyticsService(Engine& engine);

  // Starts the service for an application key. Events logged before it starts are dropped.
  void start(std::string appKey);
  bool started() const { return started_; }
  const std::string& appKey() const { return appKey_; }

  // Records one event. An event that cannot be kept is lost, with one log line for the run.
  void logEvent(const std::string& text);

  // Where the journal is (or would be); nothing when the state folder is not available.
  std::optional<std::string> journalPath();

 private:
  Engine& engine_;
  std::string appKey_;
  bool started_ = false;
};

}  // namespace kiln
