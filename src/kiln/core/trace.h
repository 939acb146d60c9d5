// The trace: one JSON object per line for every outward effect, each with the clock time `t`
// (ms) and the kind `ev`. Tests and people read the same lines.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kiln/core/clock.h"
#include "kiln/core/value.h"
#include "kiln/platform/files.h"

namespace kiln {

class Trace {
 public:
  explicit Trace(const Clock& clock) : clock_(clock) {}

  // Writes to a file (truncated); false with `error` set when it cannot be opened.
  bool open(const std::string& path, std::string* error);
  // Called once when a line cannot be written to the file (a full disk), with a message that
  // names the file. The file is closed then: a trace with a gap would read as a whole one.
  void setWriteErrorHandler(std::function<void(const std::string&)> handler) {
    onWriteError_ = std::move(handler);
  }
  // The first write error; empty while every line has reached the file.
  const std::string& writeError() const { return writeError_; }
  // Every line also goes to the observer (tests read the trace this way).
  void setObserver(std::function<void(const Table&)> observer) { observer_ = std::move(observer); }

  // Writes one line: {"t":..., "ev": ev, ...fields}.
  void write(const std::string& ev, Table fields = Table());
  bool enabled() const { return file_.isOpen() || observer_ != nullptr; }

 private:
  void writeToFile(const std::string& text);

  const Clock& clock_;
  OutputFile file_;
  std::string path_;
  std::string writeError_;
  std::function<void(const std::string&)> onWriteError_;
  std::function<void(const Table&)> observer_;
};

// Collects trace lines in memory: for tests.
struct TraceRecorder {
  std::vector<Table> lines;
  void attach(Trace& trace) {
    trace.setObserver([this](const Table& line) { lines.push_back(line); });
  }
  // The lines of one kind.
  std::vector<Table> of(const std::string& ev) const {
    std::vector<Table> out;
    for (const auto& l : lines)
      if (l.get("ev").asText() == ev) out.push_back(l);
    return out;
  }
};

}  // namespace kiln
