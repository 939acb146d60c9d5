#include "kiln/backend/sdl/stop_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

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

StopSignals::StopSignals() {
  firstSignal = 0;
  if (::pipe2(pipe_, O_CLOEXEC) == 0) {
    ::fcntl(pipe_[1], F_SETFL, O_NONBLOCK);
    wakeFd = pipe_[1];
    watcher_ = std::thread([this] { watch(); });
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
  if (pipe_[1] >= 0) ::close(pipe_[1]);  // the watcher reads the end of the pipe and returns
  if (watcher_.joinable()) watcher_.join();
  if (pipe_[0] >= 0) ::close(pipe_[0]);
}

void StopSignals::setWake(std::function<void()> wake) {
  std::lock_guard lock(mutex_);
  wake_ = std::move(wake);
}

void StopSignals::watch() {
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
