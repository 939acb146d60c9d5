// The vexmap command line: one table of options gives both the parser and the usage text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vexmap {

// The app lays out for a 480x800 portrait screen; kiln scales that to the device's screen
// (--size, its pixels) and extends it to the screen's edges.
constexpr double kContentWidth = 480;
constexpr double kContentHeight = 800;

struct Options {
  bool help = false;
  bool version = false;
  bool headless = false;
  bool offscreen = false;
  bool simulator = false;
  bool landscape = false;
  // --start NAME: the screen after start-up instead of main (a device, after the splash) or
  // the soundboard (the simulator); empty for the path's own.
  std::string start;
  // The device screen in pixels, portrait.
  int width = 480;
  int height = 800;
  std::string renderer = "auto";
  // "real" or "virtual". The parser fills it in: virtual when headless, else real.
  std::string clock;
  std::string script;
  std::string trace;
  std::string resources;
  std::string documents;
  std::string state;
  std::vector<std::pair<std::string, std::string>> settings;  // --set KEY=VALUE, in order
  bool firstFrame = false;
  int frames = 0;
  // --seed N: the random draws' seed. Without it the run picks one: fixed on the virtual clock,
  // from the clock on the real one (see run.h).
  std::optional<std::uint32_t> seed;
};

struct ParsedOptions {
  Options options;
  std::string error;  // empty when the command line reads
};

ParsedOptions parseCommandLine(const std::vector<std::string>& args);
std::string usage();

}  // namespace vexmap
