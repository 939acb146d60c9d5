// When the page's kept files (the settings, the debug log, the analytics journal, on an IDBFS
// mount) are copied to the browser's IndexedDB: a file replaced whole (a settings write's
// rename) at once, so a reload straight after keeps it; appends (log lines, journal events) at
// most once per interval, because each copy stores every changed file whole and a chatty log
// would otherwise rewrite itself many times a second. One copy runs at a time: a change while
// one runs is queued behind it, never dropped. A failed copy is reported (once for each new
// reason, and again when copies work once more) and tried again at the appends' pace.
// Plain C++, so that the desktop's tests reach it; storage_glue.cpp drives it in the browser.
#pragma once

#include <functional>
#include <string>

namespace kiln {

class StorageSync {
 public:
  struct Hooks {
    std::function<void()> start;                     // begins one copy; ended() follows
    std::function<void(double delayMs)> wakeAfter;   // due() is to be called that much later
    std::function<double()> now;                     // milliseconds, any origin
    std::function<void(const std::string&)> report;  // a failure, or the end of failures
  };
  static constexpr double kAppendIntervalMs = 2000;

  explicit StorageSync(Hooks hooks, double appendIntervalMs = kAppendIntervalMs);

  void replaced();                       // a file was renamed into place: copy now
  void appended();                       // bytes were added to a file: copy within the interval
  void flush();                          // the page is being hidden or left: copy what waits, now
  void due();                            // the wake asked for has come
  void ended(const std::string& error);  // the copy started ended; "" when it worked

  bool running() const { return running_; }
  bool waiting() const { return wanted_ != Wanted::Nothing; }

 private:
  enum class Wanted { Nothing, Soon, Now };
  void want(Wanted wanted);
  void schedule();
  void begin();

  Hooks hooks_;
  double intervalMs_;
  Wanted wanted_ = Wanted::Nothing;
  bool running_ = false;
  bool wakeSet_ = false;
  double lastStart_ = -1e300;
  std::string lastFailure_;
};

}  // namespace kiln
