/*
 * Stamps each event with the clock time and its name, then offers the record to two receivers. The
 * file gets one line of JSON, the observer the table itself. A failed write closes the file, so
 * later events reach only the observer until a new open succeeds.
 */
#include "kiln/core/trace.h"

#include "kiln/core/json.h"

namespace kiln {

bool Trace::open(const std::string& path, std::string* error) {
  OutputFile file;
  std::string why;
  if (!file.open(path, OutputFile::Mode::Truncate, &why)) {
    if (error) *error = "cannot write trace file " + path + ": " + why;
    return false;
  }
  file_ = std::move(file);
  path_ = path;
  writeError_.clear();
  return true;
}

void Trace::writeToFile(const std::string& text) {
  std::string why;
  if (file_.write(text, &why)) return;
  writeError_ = "cannot write trace file " + path_ + ": " + why;
  file_.close();
  if (onWriteError_) onWriteError_(writeError_);
}

void Trace::write(const std::string& ev, Table fields) {
  if (!enabled()) return;
  Table line;
  line.set("t", clock_.nowMs());
  line.set("ev", ev);
  for (const auto& [k, v] : fields) line.set(k, v);
  if (file_.isOpen()) {
    // Keys in a fixed, readable order: t and ev first.
    Table rest;
    for (const auto& [k, v] : line)
      if (k != "t" && k != "ev") rest.set(k, v);
    std::string text = "{\"t\":" + toJson(line.get("t")) + ",\"ev\":" + toJson(line.get("ev"));
    std::string tail = toJson(Value(rest));
    // The outer braces of the other fields are cut off, so {"a":1} joins the line as ,"a":1 and a
    // bare {} adds nothing.
    if (tail.size() > 2) text.append(",").append(tail, 1, tail.size() - 2);
    text += "}\n";
    writeToFile(text);
  }
  if (observer_) observer_(line);
}

}  // namespace kiln
