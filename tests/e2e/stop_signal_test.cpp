// SIGINT and SIGTERM end the app: with status 0 when it runs on its own, and as a failure,
// naming the script and how far it got, when they cut a script short.
#include <gtest/gtest.h>
#include <signal.h>

#include "e2e_fixture.h"

namespace {

class StopSignal : public e2e::EndToEnd {};

TEST_F(StopSignal, AScriptCutShortSaysSoAndTheAppAloneEndsWell) {
  struct Case {
    int signal;
    bool withScript;
    int status;
    const char* said;  // on standard error
  };
  const Case cases[] = {
      {SIGTERM, true, 128 + SIGTERM, "stopped by SIGTERM at line 2 (command 1 of 2)"},
      {SIGINT, true, 128 + SIGINT, "stopped by SIGINT at line 2 (command 1 of 2)"},
      {SIGTERM, false, 0, ""},
      {SIGINT, false, 0, ""},
  };
  // Whenever the signal comes after start-up, it finds the run in the wait, which outlasts any
  // test.
  std::string script = write("long.txt", "# a long look\nwait 600000\nshot never.png\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.withScript ? " with a script" : ""));
    e2e::TracePipe trace(dir / "trace");
    ASSERT_TRUE(trace.ok());
    std::vector<std::string> args{
        VEXMAP_BINARY, "--offscreen",           "--renderer",  "software",
        "--trace",     trace.path().string(),   "--documents", (dir / "documents").string(),
        "--state",     (dir / "state").string()};
    args.insert(args.end(), e2e::offlineSettings().begin(), e2e::offlineSettings().end());
    if (c.withScript) args.insert(args.end(), {"--script", script});
    pid_t pid = start(args);
    ASSERT_GT(pid, 0);
    // The splash is entered after the stop signals are taken over and before the script runs.
    bool entered = trace.waitFor(R"("ev":"scene","name":"splash")");
    ::kill(pid, c.signal);
    e2e::Outcome r = finish(pid);
    ASSERT_TRUE(entered) << r.err;
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.withScript) {
      EXPECT_NE(r.err.find("vexmap: " + script + ": " + c.said), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("the script did not finish"), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(r.err.find("stopped by"), std::string::npos) << r.err;
    }
    std::filesystem::remove(trace.path());
  }
}

}  // namespace
