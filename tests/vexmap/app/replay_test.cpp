// The same script played twice gives the same trace, byte for byte: every screen, the nag, the
// soundboard, the road signs on the physics and the social screen's warning included. A trace
// that differs between two runs means something reads the machine (a clock, an address, the
// order of a hash table) where it should read the run.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../../support/files.h"

namespace {

namespace fs = std::filesystem;

using kiln::testing::readFile;

// The device path from the splash through every screen behind the options, with taps that
// land on the road signs wherever the physics has put them.
std::string deviceScript() {
  std::string s =
      "wait 8000\nexpect-scene main\ntap-id nagButton\nwait 9000\n"
      "key menu\nwait 1500\ntap-id optSounds\nwait 1500\ntap 100 300\nwait 4000\n"
      "drag 240 600 240 200 500\nwait 1000\nkey back\nwait 1500\n"
      "key menu\nwait 1500\ntap-id optInfo\nwait 3000\ntilt 0.5 1\nwait 3000\n"
      "drag 240 300 300 500 200\n";
  for (int x : {100, 240, 380})
    for (int y : {200, 350, 500, 650})
      s += "tap " + std::to_string(x) + " " + std::to_string(y) + "\nwait 150\n";
  s += "key back\nwait 1500\nkey menu\nwait 1500\ntap-id optFacebook\nwait 1500\n"
       "tap-id post\nwait 3000\nkey back\nwait 2000\n";
  return s;
}

class ReplayTest : public ::testing::Test {
 protected:
  // Plays the script in folders of its own and answers the trace it wrote.
  std::string play(const std::string& run, const std::string& args, const std::string& script) {
    fs::path dir = root / run;
    fs::create_directories(dir);
    std::ofstream(dir / "script.txt") << script;
    std::string cmd = std::string(VEXMAP_BINARY) + " --headless " + args + " --documents " +
                      (dir / "documents").string() + " --state " + (dir / "state").string() +
                      " --set reachableDomain=127.0.0.1:9" +
                      " --set InnerActive_BASE_URL=http://127.0.0.1:9/simpleM2M/" +
                      " --set Graph_BASE_URL=http://127.0.0.1:9/" + " --script " +
                      (dir / "script.txt").string() + " --trace " + (dir / "trace.jsonl").string() +
                      " >" + (dir / "out").string() + " 2>&1";
    int raw = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << readFile(dir / "out");
    return readFile(dir / "trace.jsonl");
  }

  kiln::testing::ScratchFolder scratch{"vexmap-replay"};
  fs::path root = scratch.path();
};

TEST_F(ReplayTest, TheDevicePathPlayedTwiceTracesTheSameBytes) {
  std::string first = play("first", "", deviceScript());
  std::string second = play("second", "", deviceScript());
  EXPECT_EQ(first, second);
  // It went where it meant to go: a nag, every screen, a sign's traffic sound, the warning.
  for (const char* mark : {"\"name\":\"main\"", "\"name\":\"soundboard\"", "\"name\":\"about\"",
                           "\"name\":\"social\"", "audio/nags/", "\"kind\":\"warning\""})
    EXPECT_NE(first.find(mark), std::string::npos) << mark;
  // A tap on a sign plays a traffic sound: the taps found signs where the physics put them.
  auto about = first.find("\"name\":\"about\"");
  auto left = first.find("\"ev\":\"scene\"", about);
  EXPECT_NE(first.substr(about, left - about).find("audio/traffic/"), std::string::npos);
}

}  // namespace
