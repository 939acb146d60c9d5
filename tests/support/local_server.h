// Test servers on 127.0.0.1: an HTTP server on a free port served from a thread, a port that
// accepts no connection at all (its queue is full, so a connect stalls), and a closed port.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kiln::testing {

class LocalServer {
 public:
  LocalServer() = default;
  ~LocalServer() { stop(); }

  httplib::Server& server() { return server_; }

  // Binds a free port (connections queue from now on) and serves from a thread.
  void start() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  void stop() {
    if (!thread_.joinable()) return;
    release();
    // stop() is only heard once the thread is listening.
    while (!server_.is_running()) std::this_thread::yield();
    server_.stop();
    thread_.join();
  }

  int port() const { return port_; }
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string url(const std::string& path) const { return "http://" + host() + path; }

  // A handler that calls stall() waits here until release() (or stop()).
  void stall() {
    std::unique_lock lock(mutex_);
    ++stalled_;
    signal_.notify_all();
    signal_.wait(lock, [this] { return released_; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    signal_.notify_all();
  }

  // The request headers of every request served, in order.
  std::vector<httplib::Headers> seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  void record(const httplib::Request& request) {
    std::lock_guard lock(mutex_);
    seen_.push_back(request.headers);
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable signal_;
  int stalled_ = 0;
  bool released_ = false;
  std::vector<httplib::Headers> seen_;
};

// A listening socket that never accepts, its queue filled: the kernel drops further SYNs, so
// a connect to it neither succeeds nor fails until its time-out.
class BlackHolePort {
 public:
  BlackHolePort() {
    listener_ = bindLoopback(&port_);
    ::listen(listener_, 0);
    // Fill the accept queue; these connects complete in the kernel without an accept.
    for (int i = 0; i < 4; ++i) {
      int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      sockaddr_in addr = loopback(port_);
      ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
      fillers_.push_back(fd);
    }
  }
  ~BlackHolePort() {
    for (int fd : fillers_) ::close(fd);
    ::close(listener_);
  }
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

  static sockaddr_in loopback(int port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
  }
  static int bindLoopback(int* port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = loopback(0);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    *port = ntohs(addr.sin_port);
    return fd;
  }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::vector<int> fillers_;
};

// A port nothing listens on: a connect to it is refused at once.
inline std::string closedPortHost() {
  int port = 0;
  int fd = BlackHolePort::bindLoopback(&port);
  ::close(fd);
  return "127.0.0.1:" + std::to_string(port);
}

}  // namespace kiln::testing
