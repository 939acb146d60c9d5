/*
 * Checks that analytics events go two ways: as one JSON line each into a journal under the
 * device's state folder, and as records on the engine's trace. Each test makes its engine first,
 * since the service is built on it, and events count only once the service has been started.
 */
#include "kiln/services/analytics.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../support/files.h"
#include "kiln/backend/headless/headless_backend.h"
#include "kiln/core/json.h"
#include "kiln/core/log.h"
#include "kiln/core/trace.h"
#include "kiln/engine.h"

namespace kiln {
namespace {

namespace fs = std::filesystem;

class AnalyticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setLogSink([this](LogLevel, const std::string& m) { logged.push_back(m); });
  }
  void TearDown() override {
    // The sink holds a pointer to this fixture, so it has to go before the fixture does.
    setLogSink({});
    engine.reset();
  }
  Engine& make(const fs::path& state) {
    EngineConfig config;
    config.device.state = state.string();
    auto backend = std::make_unique<HeadlessBackend>();
    // Set before the backend is handed over to the engine. Journal times are whole seconds counted
    // from here: 1000 plus 2500 ms gives 1002.
    backend->virtualClock().setEpoch(1000);
    engine = std::make_unique<Engine>(std::move(backend), config);
    trace.attach(engine->trace());
    return *engine;
  }
  std::vector<Table> journal() {
    std::vector<Table> out;
    std::ifstream in(root / "state" / AnalyticsService::kJournal);
    for (std::string line; std::getline(in, line);) {
      auto v = parseJson(line);
      EXPECT_TRUE(v.value && v.value->isTable()) << line;
      if (v.value) out.push_back(v.value->asTable());
    }
    return out;
  }

  testing::ScratchFolder scratch{"kiln-analytics"};
  fs::path root = scratch.path();
  std::unique_ptr<Engine> engine;
  TraceRecorder trace;
  std::vector<std::string> logged;
};

TEST_F(AnalyticsTest, EventsAreJournalledWithTheirTimeAndTraced) {
  AnalyticsService service(make(root / "state"));
  service.logEvent("too early");
  service.start("KEY");
  service.logEvent("Scene: main");
  engine->loop().runFor(2500);
  service.logEvent("playing Nag:moose");
  // The service is still alive here, so its lines must already have reached the file.
  auto lines = journal();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].get("text").asText(), "Scene: main");
  EXPECT_EQ(lines[0].get("time").asNumber(), 1000);
  EXPECT_EQ(lines[1].get("time").asNumber(), 1002);
  EXPECT_EQ(lines[1].get("t").asNumber(), 2500);
  ASSERT_EQ(trace.of("analytics").size(), 2u);
  EXPECT_EQ(trace.of("analytics")[1].get("text").asText(), "playing Nag:moose");
  EXPECT_EQ(logged.size(), 1u);  // the dropped early event
}

TEST_F(AnalyticsTest, AJournalThatCannotBeWrittenLosesOnlyTheJournal) {
  // A plain file cannot hold a folder, so the state path below it cannot be made; the trace still
  // has to get both events.
  testing::writeFile(root / "blocked", "a file, not a folder");
  AnalyticsService service(make(root / "blocked" / "state"));
  service.start("KEY");
  service.logEvent("one");
  service.logEvent("two");
  EXPECT_EQ(trace.of("analytics").size(), 2u);
  EXPECT_FALSE(service.journalPath().has_value());
}

}  // namespace
}  // namespace kiln
