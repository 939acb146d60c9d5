/*
 * Checks which host strings may be probed, and how a watched host's state travels from a probe to
 * its listener. Most tests pass `watch` a probe of their own and record each report with the
 * engine's time, so running the loop steps through the probe intervals without real waiting. A
 * probe runs off the loop's thread while its result is delivered on the loop, so what a probe
 * shares with its test is atomic or held under a mutex. One test uses real sockets instead,
 * against a local server. The last two cover `unwatch`, after which neither a result already
 * posted nor a later probe may have any effect.
 */
#include "kiln/net/reachability.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kiln/backend/headless/headless_backend.h"
#include "kiln/core/log.h"
#include "kiln/engine.h"
#include "kiln/platform/desktop/curl_transport.h"
#include "support/local_server.h"

namespace kiln {
namespace {

// Times are compared exactly, without a tolerance: the loop's time stands at the due moment when a
// report arrives, for instance at exactly 60000.
struct Report {
  double t;
  bool reachable;
  bool operator==(const Report&) const = default;
};
// Lets gtest print a readable list when two vectors of reports differ. It has to be in the
// namespace of Report to be found by argument-dependent lookup.
std::ostream& operator<<(std::ostream& os, const Report& r) {
  return os << "{" << r.t << ", " << r.reachable << "}";
}

class ReachabilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = std::make_unique<Engine>(std::make_unique<HeadlessBackend>(), EngineConfig{});
    std::string error;
    ASSERT_TRUE(engine->start(&error)) << error;
  }
  // Stamps the time at which the listener is called on the loop, not the time the probe was made.
  ReachabilityListener recorder() {
    return [this](bool r) { reports.push_back({engine->now(), r}); };
  }

  std::unique_ptr<Engine> engine;
  std::vector<Report> reports;
};

// A port must be all digits and lie from 1 to 65535, so h:65535 passes while h:65536, h:0 and h:8o
// (a letter o) do not. A colon with nothing after it is refused too, rather than read as a missing
// port.
TEST(HostAndPortTest, OnlyAPlainHostOrHostAndPortIsAccepted) {
  struct Case {
    const char* host;
    bool ok;
  };
  const Case cases[] = {
      {"www.example.com", true},
      {"127.0.0.1:8080", true},
      {"a-b.c:1", true},
      {"h:65535", true},
      {"h:65536", false},
      {"h:0", false},
      {"h:", false},
      {"", false},
      {":80", false},
      {"h/path", false},
      {"user@h", false},
      {"h h", false},
      {"http://h", false},
      {"h:80:80", false},
      {"h:8o", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isHostAndPort(c.host), c.ok) << c.host;
}

TEST_F(ReachabilityTest, TheFirstResultAndEveryChangeArePostedToTheLoop) {
  // Up, up, down, down, up: reported at the first probe and at the two changes.
  auto results =
      std::make_shared<std::vector<bool>>(std::vector<bool>{true, true, false, false, true});
  // Shared with the probe, which keeps it alive through its own pointer, and atomic because the
  // probe counts on another thread.
  auto probes = std::make_shared<std::atomic<std::size_t>>(0);
  ReachabilityConfig config{.host = "example.org",
                            .probe = [results, probes](const std::string& host, long) {
                              EXPECT_EQ(host, "example.org");
                              std::size_t i = (*probes)++;
                              // A probe beyond the fifth would answer true instead of reading past
                              // the end; the count checked below would still give it away.
                              return i < results->size() ? (*results)[i] : true;
                            }};
  ReachabilityMonitor& monitor = engine->net().watch(config, recorder());
  EXPECT_TRUE(reports.empty()) << "reported before the loop ran";
  EXPECT_FALSE(monitor.known());
  // Four intervals of 30000 ms take in five probes, at 0, 30000, 60000, 90000 and 120000. The
  // second and fourth repeat the state before them and are not reported, which leaves the reports
  // at 0, 60000 and 120000.
  engine->loop().runFor(4 * 30000);
  EXPECT_EQ(*probes, 5u);
  EXPECT_EQ(reports, (std::vector<Report>{{0, true}, {60000, false}, {120000, true}}));
  EXPECT_TRUE(monitor.reachable());
}

TEST_F(ReachabilityTest, StartIsNotHeldUpByAProbe) {
  std::mutex mutex;
  std::condition_variable signal;
  bool released = false;
  bool entered = false;
  // If `watch` ran the probe itself, it would never return, since `released` is set only further
  // down. The references to locals are sound because the loop waits for this probe before the test
  // ends.
  engine->net().watch({.host = "example.org",
                       .probe =
                           [&](const std::string&, long) {
                             std::unique_lock lock(mutex);
                             entered = true;
                             signal.notify_all();
                             // Waiting gives up the mutex, so the test can take it and set
                             // `released`. The condition also covers a release that comes before
                             // the wait and a wake-up without cause.
                             signal.wait(lock, [&] { return released; });
                             return true;
                           }},
                      recorder());
  // watch() has returned while the probe waits on its thread.
  {
    std::unique_lock lock(mutex);
    signal.wait(lock, [&] { return entered; });
    released = true;
    signal.notify_all();
  }
  engine->loop().runFor(0);  // waits for the probe in flight, then runs its result
  EXPECT_EQ(reports, (std::vector<Report>{{0, true}}));
}

TEST_F(ReachabilityTest, TheTcpProbeSeesAServerUpAndAPortClosed) {
  testing::LocalServer server;
  server.start();
  const std::string closed = testing::closedPortHost();
  CurlTransport curl;
  EXPECT_TRUE(curl.connects(server.host(), 1000));
  EXPECT_FALSE(curl.connects(closed, 1000));
  // The temporary port object lives until the whole expression is done, so it outlasts the
  // connection attempt.
  EXPECT_FALSE(curl.connects(testing::BlackHolePort().host(), 100));
  // With no probe given, the monitor falls back on the platform's own, here a real TCP connection.
  engine->net().watch({.host = server.host()}, recorder());
  engine->loop().runFor(0);
  EXPECT_EQ(reports, (std::vector<Report>{{0, true}}));
}

TEST_F(ReachabilityTest, AHostThatIsNoHostIsUnreachableAndNeverProbed) {
  std::vector<std::string> logged;
  setLogSink([&](LogLevel, const std::string& m) { logged.push_back(m); });
  auto probes = std::make_shared<std::atomic<int>>(0);
  // This probe would answer true, so the false report below cannot have come from it.
  engine->net().watch({.host = "evil.example/path?x",
                       .probe = [probes](const std::string&, long) { return ++*probes > 0; }},
                      recorder());
  engine->loop().runFor(0);
  // Reset before the checks: the sink refers to the local `logged`, and a failed ASSERT would
  // leave the function with the sink still in place.
  setLogSink({});
  EXPECT_EQ(*probes, 0);
  EXPECT_EQ(reports, (std::vector<Report>{{0, false}}));
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("not a host or host:port"), std::string::npos) << logged[0];
}

TEST_F(ReachabilityTest, AResultAfterUnwatchIsDropped) {
  ReachabilityMonitor& monitor = engine->net().watch(
      {.host = "example.org", .probe = [](const std::string&, long) { return true; }}, recorder());
  engine->net().unwatch(&monitor);  // joins the probe; its posted result finds no one
  engine->loop().runFor(60000);
  EXPECT_TRUE(reports.empty());
}

// Unwatched (the monitor destroyed) after its first result, the next probe it had set is never
// made, however long the loop runs after.
TEST_F(ReachabilityTest, NoProbeFollowsAnUnwatch) {
  std::atomic<int> probes{0};
  ReachabilityMonitor& monitor = engine->net().watch(
      {.host = "example.org", .probe = [&](const std::string&, long) { return ++probes, true; }},
      recorder());
  // Long enough for the first result to arrive and the next probe's timer to be set, so the count
  // taken next includes that timer.
  engine->loop().runFor(1);
  const std::size_t pendingWhileWatched = engine->timers().pendingCount();
  ASSERT_EQ(reports.size(), 1u);
  engine->net().unwatch(&monitor);
  const int probed = probes;
  // Twenty intervals of 30000 ms, so a timer left behind would have fired many times over.
  engine->loop().runFor(10 * 60000);
  EXPECT_EQ(probes, probed);
  // At most one fewer rather than exactly one fewer, which leaves room for other timers of the
  // engine to have run out meanwhile.
  EXPECT_LE(engine->timers().pendingCount(), pendingWhileWatched - 1) << "its next probe's timer";
}

}  // namespace
}  // namespace kiln
