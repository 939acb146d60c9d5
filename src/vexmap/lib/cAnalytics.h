// cAnalytics: the app's thin wrapper over the run's analytics service (kiln::Services). In the
// simulator it stands aside.
#pragma once

#include <string>

namespace vexmap {

class cAnalytics {
 public:
  static void load();
  // Starts the service with the application key; in the simulator only logs that it cannot.
  static void init(const std::string& appKey);
  // Forwards an event text (outside the simulator).
  static void logEvent(const std::string& text);
};

}  // namespace vexmap
