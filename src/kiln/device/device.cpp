/*
 * Answers questions about the host system and carries out the program's dealings with it: folders,
 * a lasting id, web addresses, console lines and the search for resources. Folder paths are worked
 * out on first use, with a configured path ahead of the user's standard one, and then cached. The
 * path getters only compute; the folder getters also create, and give nothing when that fails. The
 * device id is kept in the documents folder, so asking for it can create that folder.
 */
#include "kiln/device/device.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <random>
#include <regex>
#include <string_view>

#include "kiln/core/log.h"
#include "kiln/core/trace.h"
#include "kiln/platform/files.h"

namespace kiln {
namespace fs = std::filesystem;

Device::Device(DeviceConfig config, Trace& trace) : config_(std::move(config)), trace_(trace) {}

bool Device::prefersReducedMotion() const {
  // A configured value decides even when it is false; the environment counts only when nothing was
  // configured, and only as exactly "1".
  if (config_.reducedMotion) return *config_.reducedMotion;
  return environmentVariable("KILN_REDUCED_MOTION") == "1";
}

std::string Device::platformName() const {
  auto facts = deviceFacts();
  return facts ? facts->system : "Linux";
}

std::string Device::platformVersion() const {
  auto facts = deviceFacts();
  return facts ? facts->release : "";
}

std::string Device::model() const {
  auto facts = deviceFacts();
  return facts ? facts->machine : "";
}

// An empty `cached` means not resolved yet. Callers put the configured path in first, because a
// filled cache is never worked out again.
const std::string& Device::resolveFolder(std::string& cached, UserFolder which) {
  if (cached.empty()) cached = userFolderPath(which, config_.appName);
  return cached;
}

std::optional<std::string> Device::ensureFolder(std::string& cached, UserFolder which) {
  resolveFolder(cached, which);
  std::string error;
  // Creation is tried on every call, not just the first, so a call can succeed after an earlier
  // one failed.
  if (!makeFolders(cached, &error)) {
    log(LogLevel::Warn, error);
    return std::nullopt;
  }
  return cached;
}

std::optional<std::string> Device::documentsFolder() {
  if (documentsCache_.empty()) documentsCache_ = config_.documents;
  return ensureFolder(documentsCache_, UserFolder::Data);
}

std::optional<std::string> Device::stateFolder() {
  if (stateCache_.empty()) stateCache_ = config_.state;
  return ensureFolder(stateCache_, UserFolder::State);
}

std::string Device::documentsPath() {
  if (documentsCache_.empty()) documentsCache_ = config_.documents;
  return resolveFolder(documentsCache_, UserFolder::Data);
}

std::string Device::statePath() {
  if (stateCache_.empty()) stateCache_ = config_.state;
  return resolveFolder(stateCache_, UserFolder::State);
}

std::string Device::resourcePath(const std::string& name) const {
  // Empty and absolute names pass through unchanged; only relative ones are placed under the
  // resources folder.
  if (name.empty() || fs::path(name).is_absolute()) return name;
  return (fs::path(config_.resources) / name).string();
}

namespace {

std::string randomUuid() {
  std::random_device rd;
  std::uniform_int_distribution<int> byte(0, 255);
  unsigned char b[16];
  for (auto& x : b) x = static_cast<unsigned char>(byte(rd));
  // The low four bits stay random and the high four become 4: 0xAB turns into 0x4B. The next line
  // fixes the top two bits to 10, so 0xFF turns into 0xBF.
  b[6] = (b[6] & 0x0F) | 0x40;  // version 4
  b[8] = (b[8] & 0x3F) | 0x80;  // RFC 4122 variant
  // 32 hex digits, 4 hyphens and the terminating zero.
  char out[37];
  std::snprintf(out, sizeof out,
                "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                b[15]);
  return out;
}

bool isUuid(const std::string& s) {
  // Lower case only, matching what randomUuid() prints; a kept id in capitals is not accepted and
  // gets replaced.
  static const std::regex pattern("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$");
  return std::regex_match(s, pattern);
}

}  // namespace

// Looks in memory, then in the file, and only then makes a new id. The new id is set before it is
// saved, so without a folder or after a failed save it still holds for the life of this object.
std::string Device::deviceId() {
  if (!deviceId_.empty()) return deviceId_;
  auto folder = documentsFolder();
  fs::path file = folder ? fs::path(*folder) / "device-id" : fs::path();
  if (folder) {
    // A line of 36 characters; anything much larger is not one.
    FileRead kept = readFile(file.string(), 4096);
    // Without a newline, find gives npos and the whole text is taken.
    std::string line = kept.text ? kept.text->substr(0, kept.text->find('\n')) : "";
    if (isUuid(line)) return deviceId_ = line;
  }
  deviceId_ = randomUuid();
  std::string error;
  if (folder && !replaceFile(file.string(), deviceId_ + "\n", &error))
    log(LogLevel::Warn, "cannot keep the device id: " + error);
  return deviceId_;
}

namespace {

// A fixed list, unlike std::isspace, does not depend on the locale and accepts a char with a
// negative value.
bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The length of "http://" or "https://" (in any case) at the start of `url`; 0 for neither.
std::size_t schemeLength(std::string_view url) {
  // Only the address is lowered, so `prefix` must be given in lower case.
  auto startsWith = [url](std::string_view prefix) {
    if (url.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
    return true;
  };
  if (startsWith("http://")) return 7;
  if (startsWith("https://")) return 8;
  return 0;
}

}  // namespace

// One pass over the address, never a pattern matcher: addresses come from replies, and a
// matcher that recurses per character overflows the stack on a long one.
bool isOpenableUrl(const std::string& url) {
  if (url.size() > kMaxUrlLength) return false;
  const std::size_t start = schemeLength(url);
  if (start == 0) return false;
  std::size_t host = 0;  // characters of the host (and port), up to the path, query or fragment
  while (start + host < url.size() &&
         std::string_view("/?#").find(url[start + host]) == std::string_view::npos) {
    if (isSpace(url[start + host])) return false;
    ++host;
  }
  if (host == 0) return false;
  return std::none_of(url.begin() + static_cast<std::ptrdiff_t>(start + host), url.end(), isSpace);
}

bool Device::openUrl(const std::string& url) {
  if (!isOpenableUrl(url)) {
    log(LogLevel::Warn, "refused to open address: " + url);
    trace_.write("browser", Table{{"url", url}, {"refused", true}});
    return false;
  }
  // Traced before the launch, so the line stands for an accepted request, even if the launcher
  // then fails.
  trace_.write("browser", Table{{"url", url}});
  // With no launcher configured the request counts as opened, and the trace line is its only
  // effect.
  if (!config_.launcher) return true;
  std::string error;
  if (!config_.launcher(url, &error)) {
    log(LogLevel::Warn, "cannot open address " + url + ": " + error);
    return false;
  }
  return true;
}

void Device::console(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  // Flushed per line, since stdout is usually buffered in blocks when it is not a terminal.
  std::fflush(stdout);
}

std::optional<std::string> findFolderAbove(const std::string& start, const std::string& name,
                                           const std::string& marker) {
  std::error_code ec;
  // From /a/b this tries /a/b, /a and /. The root is its own parent, hence the break below; a
  // relative start runs out to an empty path instead.
  for (fs::path dir = start; !dir.empty(); dir = dir.parent_path()) {
    if (fs::is_regular_file(dir / name / marker, ec)) return (dir / name).string();
    if (dir == dir.parent_path()) break;
  }
  return std::nullopt;
}

// Tries the installed folder, then an "assets" folder at or above the binary, and accepts either
// only if it holds the marker file. `sourceAssets` is the last resort and is returned unchecked.
std::string findResourcesFrom(const std::string& binaryFolder, const std::string& sourceAssets,
                              const std::string& marker, const std::string& installed) {
  std::error_code ec;
  if (!installed.empty()) {
    // Normalizing works on the text alone: /opt/app/bin with ../share becomes /opt/app/share.
    fs::path folder = (fs::path(binaryFolder) / installed).lexically_normal();
    if (fs::is_regular_file(folder / marker, ec)) return folder.string();
  }
  return findFolderAbove(binaryFolder, "assets", marker).value_or(sourceAssets);
}

std::string Device::findResources(const std::string& argv0, const std::string& sourceAssets,
                                  const std::string& marker, const std::string& installed) {
  std::error_code ec;
  fs::path exe = executablePath();
  // argv0 is resolved against the current directory, so this fallback depends on where the program
  // was started.
  if (exe.empty()) exe = fs::absolute(argv0, ec);
  return findResourcesFrom(exe.parent_path().string(), sourceAssets, marker, installed);
}

}  // namespace kiln
