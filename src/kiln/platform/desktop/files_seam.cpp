// The test seam of the file calls. It lives beside the POSIX calls that consult it, so that the
// platform library needs nothing from the rest of kiln.
#include "kiln/platform/files_seam.h"

#include <mutex>

namespace kiln {
namespace {

struct Seam {
  std::mutex mutex;  // a download writes its file on a worker thread
  std::optional<ReplaceStep> failing;
  int errorNumber = EIO;
  bool recording = false;
  std::vector<FileStep> steps;
};

Seam& seam() {
  static Seam s;
  return s;
}

}  // namespace

const char* stepName(ReplaceStep step) {
  switch (step) {
    case ReplaceStep::Create: return "create";
    case ReplaceStep::Write: return "write";
    case ReplaceStep::Sync: return "sync";
    case ReplaceStep::Close: return "close";
    case ReplaceStep::Rename: return "rename";
    case ReplaceStep::SyncFolder: return "sync folder";
  }
  return "?";
}

void failReplaceFileAt(std::optional<ReplaceStep> step, int errorNumber) {
  std::lock_guard lock(seam().mutex);
  seam().failing = step;
  seam().errorNumber = errorNumber;
}

FileStepRecorder::FileStepRecorder() {
  std::lock_guard lock(seam().mutex);
  seam().recording = true;
  seam().steps.clear();
}

FileStepRecorder::~FileStepRecorder() {
  std::lock_guard lock(seam().mutex);
  seam().recording = false;
  seam().steps.clear();
}

std::vector<FileStep> FileStepRecorder::steps() const {
  std::lock_guard lock(seam().mutex);
  return seam().steps;
}

bool fileStepFails(ReplaceStep step, const std::string& path) {
  std::lock_guard lock(seam().mutex);
  Seam& s = seam();
  if (s.recording) s.steps.push_back({step, path});
  if (s.failing != step) return false;
  errno = s.errorNumber;
  return true;
}

}  // namespace kiln
