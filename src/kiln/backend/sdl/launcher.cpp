#include "kiln/backend/sdl/launcher.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "kiln/device/device.h"

extern char** environ;

namespace kiln {
namespace {

bool waitFor(pid_t pid, std::string* error) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno == EINTR) continue;
    if (error) *error = std::string("cannot wait for the program: ") + std::strerror(errno);
    return false;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  if (error)
    *error = WIFEXITED(status)
                 ? "the program exited with status " + std::to_string(WEXITSTATUS(status))
                 : std::string("the program was ended by a signal");
  return false;
}

}  // namespace

bool spawnProgram(const std::vector<std::string>& argv, bool waitForExit, std::string* error) {
  if (argv.empty() || argv[0].empty()) {
    if (error) *error = "no program to start";
    return false;
  }
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
  if (rc != 0) {
    if (error) *error = "cannot start " + argv[0] + ": " + std::strerror(rc);
    return false;
  }
  if (waitForExit) return waitFor(pid, error);
  // The browser opener returns quickly; reap it so it leaves no zombie behind.
  std::thread([pid] { waitFor(pid, nullptr); }).detach();
  return true;
}

bool openInBrowser(const std::string& url, std::string* error) {
  // Checked here too: the launcher must never pass on anything but a web address.
  if (!isOpenableUrl(url)) {
    if (error) *error = "only http and https addresses are opened";
    return false;
  }
  return spawnProgram({"xdg-open", url}, false, error);
}

}  // namespace kiln
