#include "kiln/core/trace.h"

#include <cerrno>
#include <cstring>

#include "kiln/core/json.h"

namespace kiln {

Trace::~Trace() {
  if (file_) std::fclose(file_);
}

bool Trace::open(const std::string& path, std::string* error) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) {
    if (error) *error = "cannot write trace file " + path + ": " + std::strerror(errno);
    return false;
  }
  if (file_) std::fclose(file_);
  file_ = f;
  path_ = path;
  writeError_.clear();
  return true;
}

void Trace::writeToFile(const std::string& text) {
  if (std::fputs(text.c_str(), file_) >= 0 && std::fflush(file_) == 0) return;
  writeError_ = "cannot write trace file " + path_ + ": " + std::strerror(errno);
  std::fclose(file_);
  file_ = nullptr;
  if (onWriteError_) onWriteError_(writeError_);
}

void Trace::write(const std::string& ev, Table fields) {
  if (!enabled()) return;
  Table line;
  line.set("t", clock_.nowMs());
  line.set("ev", ev);
  for (const auto& [k, v] : fields) line.set(k, v);
  if (file_) {
    // Keys in a fixed, readable order: t and ev first.
    Table rest;
    for (const auto& [k, v] : line)
      if (k != "t" && k != "ev") rest.set(k, v);
    std::string text = "{\"t\":" + toJson(line.get("t")) + ",\"ev\":" + toJson(line.get("ev"));
    std::string tail = toJson(Value(rest));
    if (tail.size() > 2) text.append(",").append(tail, 1, tail.size() - 2);
    text += "}\n";
    writeToFile(text);
  }
  if (observer_) observer_(line);
}

}  // namespace kiln
