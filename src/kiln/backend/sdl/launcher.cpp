/*
 * Starts programs with posix_spawn and sees to their end in one of two ways. A caller that wants
 * the result blocks in waitFor, in runForOutput's case after readAll has drained the pipe;
 * otherwise the pid goes to the process-wide ChildReaper, which polls it from a worker. A pid must
 * go down just one of these ways, since once reaped its number can be given to a new process. The
 * argument and environment arrays borrow the callers' strings, which therefore have to outlive the
 * spawn call.
 */
#include "kiln/backend/sdl/launcher.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "kiln/core/clock.h"
#include "kiln/device/device.h"
#include "kiln/platform/desktop/thread_task_runner.h"

extern char** environ;

namespace kiln {
namespace {

bool waitFor(pid_t pid, std::string* error) {
  int status = 0;
  // Blocks until the child ends; a signal handled meanwhile interrupts waitpid with EINTR, which
  // is no failure.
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

std::vector<char*> argumentsOf(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  // posix_spawn takes char* for historical reasons but does not change the strings, so the cast is
  // sound.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  return args;
}

// Reaps the children started without waiting, on a worker of its own, so they leave no zombie
// behind. The worker looks in on them at an interval instead of blocking in waitpid, so that
// one long-lived child holds up neither the others nor the end of this process: then the
// worker stops and is joined, and a child still running is left to run on (the system reaps
// it).
class ChildReaper {
 public:
  static constexpr std::chrono::milliseconds kInterval{100};

  // The flag is set under the mutex, so the worker either sees it before sleeping or is already
  // waiting when notified. The shutdown comes after the lock is released, because the worker needs
  // the mutex to leave watch().
  ~ChildReaper() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    stop_.notify_all();
    runner_.shutdown();
  }

  void reap(pid_t pid) {
    std::lock_guard lock(mutex_);
    children_.push_back(pid);
    // One watch task serves all the children. As watching_ changes under the mutex, a pid added
    // while the task is ending is either seen by it or starts a new one.
    if (watching_) return;
    watching_ = true;
    runner_.run([this] { watch(); });
  }

 private:
  void watch() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      // With WNOHANG waitpid returns 0 for a child still running, which stays in the list; an
      // interrupted call is tried again next round.
      std::erase_if(children_, [](pid_t pid) {
        pid_t done = waitpid(pid, nullptr, WNOHANG);
        return done != 0 && !(done < 0 && errno == EINTR);  // reaped, or none to reap
      });
      if (children_.empty()) break;
      // Releases the mutex while sleeping, so reap() can add children. No predicate is needed: a
      // spurious wake-up just looks at them early.
      stop_.wait_for(lock, kInterval);
    }
    watching_ = false;
  }

  std::mutex mutex_;
  std::condition_variable stop_;
  std::vector<pid_t> children_;
  bool watching_ = false;
  bool stopping_ = false;
  // Declared after the members its task uses, so it is destroyed before them.
  ThreadTaskRunner runner_{1};
};

ChildReaper& reaper() {
  static ChildReaper r;
  return r;
}

}  // namespace

bool spawnProgram(const std::vector<std::string>& argv, bool waitForExit, std::string* error) {
  if (argv.empty() || argv[0].empty()) {
    if (error) *error = "no program to start";
    return false;
  }
  std::vector<char*> args = argumentsOf(argv);
  pid_t pid = 0;
  // The error is the return value, not errno, hence strerror(rc) below.
  int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
  if (rc != 0) {
    if (error) *error = "cannot start " + argv[0] + ": " + std::strerror(rc);
    return false;
  }
  if (waitForExit) return waitFor(pid, error);
  // The browser opener returns quickly; reap it so it leaves no zombie behind.
  reaper().reap(pid);
  return true;
}

namespace {

std::vector<char*> environmentWith(const std::vector<std::string>& extraEnv) {
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  for (const auto& e : extraEnv) env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);
  return env;
}

// Reads the pipe into `output` until it closes; false when `timeoutMs` passed first.
bool readAll(int fd, int timeoutMs, std::string* output) {
  // One deadline for the whole reading, so a child that writes a little at a time cannot extend
  // it.
  const double end = steadyMs() + timeoutMs;
  char buffer[512];
  for (;;) {
    // Worked out afresh each round: with 5000 ms allowed and 1200.5 gone, poll gets 3799. The test
    // below also keeps a negative value from poll, which would wait without limit.
    int left = static_cast<int>(end - steadyMs());
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    int ready = poll(&p, 1, left);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    // poll also returns when the writer closes its end; read then gives 0, the normal end. Another
    // read error ends the loop too and leaves the verdict to the exit status.
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return true;
    // Beyond 64 KiB the data is still read but dropped, so the child does not block on a full
    // pipe.
    if (output->size() < 64 * 1024) output->append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

bool runForOutput(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
                  int timeoutMs, std::string* output, std::string* error) {
  output->clear();
  int out[2];
  // The empty argv is tested first, so no pipe is opened that would then have to be closed.
  if (argv.empty() || pipe(out) != 0) {
    if (error) *error = "cannot start the program";
    return false;
  }
  std::vector<char*> args = argumentsOf(argv), env = environmentWith(extraEnv);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  // The child carries these out in order: standard output becomes the pipe first, then the two
  // original descriptors are closed.
  posix_spawn_file_actions_adddup2(&files, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&files, out[0]);
  posix_spawn_file_actions_addclose(&files, out[1]);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, args[0], &files, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&files);
  // Must happen before reading: while this process holds a write end, the pipe never reports its
  // end and readAll would run into the timeout.
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    if (error) *error = "cannot start " + argv[0] + ": " + std::strerror(rc);
    return false;
  }
  bool finished = readAll(out[0], timeoutMs, output);
  close(out[0]);
  if (!finished) {
    kill(pid, SIGKILL);
    // The killed child is still reaped here; its error is ignored in favour of the timeout
    // message.
    waitFor(pid, nullptr);
    if (error) *error = argv[0] + " gave no answer within " + std::to_string(timeoutMs) + " ms";
    return false;
  }
  return waitFor(pid, error);
}

bool spawnDetached(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
                   std::string* error) {
  if (argv.empty() || argv[0].empty()) {
    if (error) *error = "no program to start";
    return false;
  }
  std::vector<char*> args = argumentsOf(argv), env = environmentWith(extraEnv);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  // Opened on /dev/null rather than closed: a closed descriptor 1 would be reused for the next
  // file the child opens, and its prints would land there.
  posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, args[0], &files, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&files);
  if (rc != 0) {
    if (error) *error = "cannot start " + argv[0] + ": " + std::strerror(rc);
    return false;
  }
  reaper().reap(pid);
  return true;
}

bool openInBrowser(const std::string& url, std::string* error) {
  // Checked here too: the launcher must never pass on anything but a web address.
  if (!isOpenableUrl(url)) {
    if (error) *error = "only http and https addresses are opened";
    return false;
  }
  // True says that xdg-open was started; its exit status is not looked at.
  return spawnProgram({"xdg-open", url}, false, error);
}

}  // namespace kiln
