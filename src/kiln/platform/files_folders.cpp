// The person's folders, worked out from the environment alone, so that a test can hand in one.
#include <filesystem>

#include "kiln/platform/files.h"

namespace kiln {
namespace {

namespace fs = std::filesystem;

// A variable that names an absolute path; the base directories' rules ignore any other.
std::optional<fs::path> absoluteFrom(const Environment& environment, const char* name) {
  auto value = environment(name);
  if (!value || value->empty() || !fs::path(*value).is_absolute()) return std::nullopt;
  return fs::path(*value);
}

}  // namespace

std::string userFolderPath(UserFolder which, const std::string& app,
                           const Environment& environment) {
  const bool data = which == UserFolder::Data;
  if (auto base = absoluteFrom(environment, data ? "XDG_DATA_HOME" : "XDG_STATE_HOME"))
    return (*base / app).string();
  if (auto home = environment("HOME"); home && !home->empty())
    return (fs::path(*home) / (data ? ".local/share" : ".local/state") / app).string();
  fs::path temporary = absoluteFrom(environment, "TMPDIR").value_or("/tmp");
  return (temporary / app).string();
}

}  // namespace kiln
