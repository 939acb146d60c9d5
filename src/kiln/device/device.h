// The device: what it is, its folders, the browser and the console.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "kiln/platform/files.h"

namespace kiln {

class Trace;

struct DeviceConfig {
  bool simulator = false;
  std::string resources;  // folder of the app's shipped files ("" = found at start)
  std::string documents;  // user files such as settings ("" = $XDG_DATA_HOME/<app>)
  std::string state;      // logs and journals ("" = $XDG_STATE_HOME/<app>)
  std::string appName = "app";
  // Whether the person asked for less motion on screen; unset, the device reads it where it
  // lives (see Device::prefersReducedMotion).
  std::optional<bool> reducedMotion;
  // Opens an address outside the app; the headless backend leaves it empty (traced only).
  std::function<bool(const std::string& url, std::string* error)> launcher;
};

class Device {
 public:
  Device(DeviceConfig config, Trace& trace);

  // "simulator" or "device".
  std::string environment() const { return config_.simulator ? "simulator" : "device"; }
  bool isSimulator() const { return config_.simulator; }
  std::string platformName() const;     // "Linux" on Linux
  std::string platformVersion() const;  // the kernel release
  std::string model() const;            // the machine's hardware class, e.g. "x86_64"
  // Whether the person asked the system for less motion on screen, as a browser reports its
  // page's prefers-reduced-motion. A desktop has no such setting and answers false, unless the
  // environment variable KILN_REDUCED_MOTION is "1" (what tests and the desktop use in its place).
  bool prefersReducedMotion() const;
  // A random UUID made on first use and kept in the documents folder; never a hardware id.
  std::string deviceId();

  const std::string& resourceFolder() const { return config_.resources; }
  // The folders are created when first asked for; nothing (and a log line) when that fails.
  std::optional<std::string> documentsFolder();
  std::optional<std::string> stateFolder();
  // Where those folders are, made or not: for checks at start and for messages.
  std::string documentsPath();
  std::string statePath();
  // A path inside the resource folder.
  std::string resourcePath(const std::string& name) const;

  // Opens an http or https address in the browser, started without a shell. Any other address
  // is refused: logged, traced with refused true, and false answered.
  bool openUrl(const std::string& url);

  // Writes a line to standard output.
  void console(const std::string& line);

  // Finds the resource folder: `installed` (a path from the binary's folder, where an installed
  // tree keeps it, such as "../share/app/assets") when it holds `marker` (a file the app ships,
  // as a path inside the folder), else the nearest "assets" folder beside the binary or above it
  // that holds `marker`, else `sourceAssets`.
  static std::string findResources(const std::string& argv0, const std::string& sourceAssets,
                                   const std::string& marker, const std::string& installed = "");

 private:
  const std::string& resolveFolder(std::string& cached, UserFolder which);
  std::optional<std::string> ensureFolder(std::string& cached, UserFolder which);

  DeviceConfig config_;
  Trace& trace_;
  std::string documentsCache_;
  std::string stateCache_;
  std::string deviceId_;
};

// The longest address accepted, as browsers and servers keep to.
inline constexpr std::size_t kMaxUrlLength = 2048;

// Whether an address may be opened outside the app or requested: http or https with a host, no
// white space, at most kMaxUrlLength characters. Checked in one pass, whatever its length.
bool isOpenableUrl(const std::string& url);

// The nearest folder named `name` in `start` or one of the folders above it that holds the
// regular file `marker` (a path inside it); nothing when there is none.
std::optional<std::string> findFolderAbove(const std::string& start, const std::string& name,
                                           const std::string& marker);

// The resource folder for a binary in `binaryFolder`, as Device::findResources looks for it.
std::string findResourcesFrom(const std::string& binaryFolder, const std::string& sourceAssets,
                              const std::string& marker, const std::string& installed);

}  // namespace kiln
