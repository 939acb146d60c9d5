#include "kiln/platform/stop_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>

namespace kiln {
namespace {

volatile sig_atomic_t firstSignal = 0;
volatile sig_atomic_t wakeFd = -1;  // the pipe's end the handler writes to
struct sigaction previousInt {};
struct sigaction previousTerm {};

void onStopSignal(int signal) {
  if (firstSignal == 0) firstSignal = signal;
  int saved = errno;
  if (wakeFd >= 0) {
    char byte = 0;
    // Never blocks: the write end does not wait, and one byte in the pipe is as good as many.
    [[maybe_unused]] ssize_t n = ::write(wakeFd, &byte, 1);
  }
  errno = saved;
}

}  // namespace

struct StopSignals::Watch {
  void run();

  int pipe_[2] = {-1, -1};
  std::mutex mutex_;
  std::function<void()> wake_;
  std::thread watcher_;
};

StopSignals::StopSignals() : watch_(std::make_unique<Watch>()) {
  firstSignal = 0;
  int* ends = watch_->pipe_;
  if (::pipe2(ends, O_CLOEXEC) == 0) {
    ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
    wakeFd = ends[1];
    watch_->watcher_ = std::thread([watch = watch_.get()] { watch->run(); });
  }
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &previousInt);
  sigaction(SIGTERM, &action, &previousTerm);
}

StopSignals::~StopSignals() {
  sigaction(SIGINT, &previousInt, nullptr);
  sigaction(SIGTERM, &previousTerm, nullptr);
  wakeFd = -1;
  int* ends = watch_->pipe_;
  if (ends[1] >= 0) ::close(ends[1]);  // the watcher reads the end of the pipe and returns
  if (watch_->watcher_.joinable()) watch_->watcher_.join();
  if (ends[0] >= 0) ::close(ends[0]);
}

void StopSignals::setWake(std::function<void()> wake) {
  std::lock_guard lock(watch_->mutex_);
  watch_->wake_ = std::move(wake);
}

void StopSignals::Watch::run() {
  // Blocked in a read until a signal's byte comes: no wake-up of its own.
  while (true) {
    char byte = 0;
    ssize_t n = ::read(pipe_[0], &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    std::lock_guard lock(mutex_);
    if (wake_) wake_();
  }
}

int StopSignals::received() {
  return firstSignal;
}

}  // namespace kiln
