// EndToEnd: a folder of the test's own, and ways to run the real binaries in it: through the
// shell to the end, or started directly so that the test can signal them while they run.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../support/files.h"

extern char** environ;

namespace e2e {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;  // the exit status; -1 when the program did not exit by itself
  std::string out, err;
};

inline std::string shellQuoted(const std::string& s) {
  return "'" + s + "'";
}

// The app's services aimed at a closed port on this machine: a run on the real clock, whose
// reachability probe and advert requests go out on their own, never asks the machine's
// resolver or reaches past it.
inline const std::vector<std::string>& offlineSettings() {
  static const std::vector<std::string> settings{
      "--set", "reachableDomain=127.0.0.1:9",
      "--set", "InnerActive_BASE_URL=http://127.0.0.1:9/simpleM2M/",
      "--set", "Graph_BASE_URL=http://127.0.0.1:9/"};
  return settings;
}

// The app's binary with its services aimed at this machine, quoted for a command line.
inline std::string vexmapCommand() {
  std::string command = shellQuoted(VEXMAP_BINARY);
  for (const auto& word : offlineSettings()) command += " " + shellQuoted(word);
  return command;
}

using kiln::testing::readFile;

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("vexmap-e2e-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name) << text;
    return (dir / name).string();
  }
  // Runs a command line (the test's own, with quoted paths) and collects its outputs.
  Outcome run(const std::string& command) {
    std::string line = command + " >'" + (dir / "out").string() + "' 2>'" + (dir / "err").string() +
                       "' </dev/null";
    int raw = std::system(line.c_str());
    Outcome r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = readFile(dir / "out");
    r.err = readFile(dir / "err");
    return r;
  }
  static bool haveXvfb() { return std::system("command -v xvfb-run >/dev/null 2>&1") == 0; }
  static std::string underXvfb(const std::string& command) {
    return "xvfb-run -a -s '-screen 0 1280x1024x24' " + command;
  }

  // Starts a program without a shell, its outputs going to files in the folder; 0 on failure.
  pid_t start(const std::vector<std::string>& args) {
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, (dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&files, 2, (dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int failed = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    return failed ? 0 : pid;
  }
  // Waits for a program started with start() and collects its outputs.
  Outcome finish(pid_t pid) {
    int raw = 0;
    Outcome r;
    if (waitpid(pid, &raw, 0) == pid && WIFEXITED(raw)) r.status = WEXITSTATUS(raw);
    r.out = readFile(dir / "out");
    r.err = readFile(dir / "err");
    return r;
  }

  fs::path dir;
};

// A named pipe that a program writes its trace to: reading it tells the test, without
// guessing at times, what the program has done so far.
class TracePipe {
 public:
  explicit TracePipe(const fs::path& path) : path_(path) {
    ok_ = mkfifo(path.c_str(), 0600) == 0;
    // Opened without waiting for the writer; reads below wait for its lines.
    if (ok_) fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ok_ = fd_ >= 0;
  }
  // Kept open until the writer has gone: a writer whose reader left would die of SIGPIPE.
  ~TracePipe() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return ok_; }
  const fs::path& path() const { return path_; }

  // Reads lines until one holds `text`; false when the writer ends first, or after a minute
  // (a guard against a hung program only: the line normally comes within a second).
  bool waitFor(const std::string& text) {
    for (;;) {
      for (auto nl = buffer_.find('\n'); nl != std::string::npos; nl = buffer_.find('\n')) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        if (line.find(text) != std::string::npos) return true;
      }
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 60000) <= 0) return false;
      char chunk[4096];
      ssize_t n = ::read(fd_, chunk, sizeof chunk);
      if (n == 0 && (p.revents & POLLHUP)) return false;  // the writer has gone
      if (n > 0) buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

 private:
  fs::path path_;
  int fd_ = -1;
  bool ok_ = false;
  std::string buffer_;
};

}  // namespace e2e
