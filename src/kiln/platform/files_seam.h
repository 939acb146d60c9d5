// The test seam of the file calls: a test makes one step of a replace fail, to see that
// nothing is lost, or records the steps, to see that they come in the order that makes a
// replace survive a power cut (write, sync, close, rename, sync the folder).
#pragma once

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

namespace kiln {

// The steps of replaceFile and of every TemporaryFile (Rename also moves a file aside).
enum class ReplaceStep { Create, Write, Sync, Close, Rename, SyncFolder };

// "create", "write", "sync", "close", "rename", "sync folder".
const char* stepName(ReplaceStep step);

// Makes every later `step` fail with the error number `errorNumber`, until it is called with
// nothing.
void failReplaceFileAt(std::optional<ReplaceStep> step, int errorNumber = EIO);
// The same for as long as it lives.
class ReplaceFileFault {
 public:
  explicit ReplaceFileFault(ReplaceStep step, int errorNumber = EIO) {
    failReplaceFileAt(step, errorNumber);
  }
  ~ReplaceFileFault() { failReplaceFileAt(std::nullopt); }
  ReplaceFileFault(const ReplaceFileFault&) = delete;
  ReplaceFileFault& operator=(const ReplaceFileFault&) = delete;
};

// One step taken, on the file or folder it was taken on.
struct FileStep {
  ReplaceStep step;
  std::string path;
  bool operator==(const FileStep&) const = default;
};

// Records the steps taken (on any thread) while it lives; one recorder at a time.
class FileStepRecorder {
 public:
  FileStepRecorder();
  ~FileStepRecorder();
  FileStepRecorder(const FileStepRecorder&) = delete;
  FileStepRecorder& operator=(const FileStepRecorder&) = delete;
  // The steps so far, in the order taken.
  std::vector<FileStep> steps() const;
};

// The platform's side of the seam: records the step and answers true (with errno set) when a
// test has made it fail, so that the caller fails as the system call would.
bool fileStepFails(ReplaceStep step, const std::string& path);

}  // namespace kiln
