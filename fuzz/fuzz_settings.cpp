// The settings file: whatever the file holds, loading it as the app does gives settings the
// store can keep (the same that decoding its text gives), and what a commit writes from them
// loads back the same.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "kiln/backend/headless/headless_backend.h"
#include "kiln/engine.h"
#include "max_len.h"
#include "vexmap/lib/cSettings.h"
#include "vexmap/requires/run_state.h"

namespace {

namespace fs = std::filesystem;

// A folder of this process's own for the documents (the settings file), removed at exit.
struct Folder {
  Folder() {
    path =
        (fs::temp_directory_path() / ("vexmap-fuzz-settings-" + std::to_string(getpid()))).string();
    fs::create_directories(path);
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string path;
};

const std::string& documents() {
  static const Folder folder;
  return folder.path;
}

// A headless engine with that folder, made once.
kiln::Engine& engine() {
  static std::unique_ptr<kiln::Engine> engine = [] {
    kiln::EngineConfig config;
    config.device.appName = "vexmap";
    config.device.documents = documents();
    config.device.state = documents();
    config.device.resources = documents();
    auto made = std::make_unique<kiln::Engine>(std::make_unique<kiln::HeadlessBackend>(), config);
    std::string error;
    if (!made->start(&error)) std::abort();
    return made;
  }();
  return *engine;
}

bool same(const kiln::Table& a, const kiln::Table& b) {
  if (a.size() != b.size()) return false;
  for (const auto& [key, value] : a)
    if (!(b.get(key) == value)) return false;
  return true;
}

}  // namespace

// A settings file is read up to its cap; a larger one is refused whole.
FUZZ_MAX_LEN(vexmap::cSettings::maxBytes + 1)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  engine();
  // Each input is a start of its own: the copies that earlier inputs left kept aside go, or they
  // pile up until no name is left to keep one more under (then the commit rightly refuses).
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(documents(), ec))
    fs::remove_all(entry.path(), ec);
  const std::string file = (fs::path(documents()) / vexmap::cSettings::filename).string();
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) std::abort();
  }
  kiln::Table expected;
  {
    vexmap::RunState run;  // a start of its own
    vexmap::cSettings::load();
    const kiln::Table loaded = vexmap::cSettings::data();
    for (const auto& [key, value] : loaded)
      if (!vexmap::cSettings::isStorable(value)) __builtin_trap();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!same(loaded, vexmap::cSettings::decode(text))) __builtin_trap();

    // A change is written whole, and the next start reads back everything.
    vexmap::cSettings::set("fuzz.written", static_cast<double>(size));
    vexmap::cSettings::commit();
    expected = vexmap::cSettings::data();
  }
  vexmap::RunState next;
  vexmap::cSettings::load();
  if (!same(expected, vexmap::cSettings::data())) __builtin_trap();
  return 0;
}
