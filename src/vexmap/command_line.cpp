/*
 * Turns the program's arguments into an Options record and builds the help text, both driven by
 * kOptions. parseCommandLine looks each argument up by exact name, then sets a flag, stores the
 * text, or hands the value to a read function that answers an error or an empty string. The first
 * error ends parsing. Once the arguments are used up, checkCombination tests the options against
 * each other and settles the clock, so their order on the command line does not matter there.
 */
#include "vexmap/command_line.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace vexmap {
namespace {

// Splits at the first 'x', so 480x800 gives 480 and 800; in 480x800x2 the second half is 800x2 and
// fails. The width may already be stored when the height is refused, so the outputs count only on
// true.
bool parseSize(const std::string& text, int* w, int* h) {
  auto x = text.find('x');
  if (x == std::string::npos) return false;
  auto read = [](std::string_view s, int* out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
    // from_chars stops at the first character it cannot use, so the end check refuses 480px. It
    // skips no blanks and takes no plus sign, and a half that is empty or overflows int sets ec.
    return ec == std::errc() && p == s.data() + s.size() && *out >= 16 && *out <= 8192;
  };
  std::string_view all(text);
  return read(all.substr(0, x), w) && read(all.substr(x + 1), h);
}

// Reads an option's value into the options; answers an error, or "" when the value reads.
using Read = std::string (*)(Options& o, const std::string& value);

// One option: a flag sets `flag`; an option with a value keeps it in `text` as written, or
// hands it to `read`.
struct OptionSpec {
  const char* name;
  const char* value = nullptr;  // what the value looks like in the usage; none for a flag
  const char* help = "";
  // A row sets one of flag, text and read. parseCommandLine tests flag, then text, and otherwise
  // calls read without a null check, so a row with a value must give text or read.
  bool Options::*flag = nullptr;
  std::string Options::*text = nullptr;
  Read read = nullptr;
  const char* alias = nullptr;  // a short form
};

std::string readSize(Options& o, const std::string& v) {
  if (parseSize(v, &o.width, &o.height)) return "";
  return "--size takes WxH, each from 16 to 8192: " + v;
}

// Checks only the word. Whether it fits --headless or --offscreen waits for checkCombination,
// since those may come later on the command line.
std::string readClock(Options& o, const std::string& v) {
  if (v != "real" && v != "virtual") return "--clock takes real or virtual: " + v;
  o.clock = v;
  return "";
}

std::string readRenderer(Options& o, const std::string& v) {
  if (v != "auto" && v != "gl" && v != "software")
    return "--renderer takes auto, gl or software: " + v;
  o.renderer = v;
  return "";
}

std::string readSetting(Options& o, const std::string& v) {
  // The first '=' divides, so A=b=c gives key A and value b=c. A= gives an empty value, while =b
  // has no key and is refused.
  auto eq = v.find('=');
  if (eq == std::string::npos || eq == 0) return "--set takes KEY=VALUE: " + v;
  o.settings.emplace_back(v.substr(0, eq), v.substr(eq + 1));
  return "";
}

std::string readFrames(Options& o, const std::string& v) {
  auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), o.frames);
  if (ec != std::errc() || p != v.data() + v.size() || o.frames < 1)
    return "--frames takes a whole number above 0: " + v;
  return "";
}

std::string readSeed(Options& o, const std::string& v) {
  // An unsigned target makes from_chars refuse a minus sign, and 4294967296 fails as out of range.
  // The local keeps a failed value out of o.seed, where 0 is a real seed and distinct from none.
  std::uint32_t seed = 0;
  auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), seed);
  if (ec != std::errc() || p != v.data() + v.size())
    return "--seed takes a whole number from 0 to 4294967295: " + v;
  o.seed = seed;
  return "";
}

// The screens a run may open on, after start-up; the first is where each path goes by itself
// on the device (the simulator opens on the soundboard without --start).
constexpr const char* kStartScenes[] = {"main", "soundboard", "social", "about"};

// The match is exact, capitals included. The message and the table's help text repeat the names,
// so a new scene has to be added there as well as in kStartScenes.
std::string readStart(Options& o, const std::string& v) {
  if (std::find(std::begin(kStartScenes), std::end(kStartScenes), v) == std::end(kStartScenes))
    return "--start takes main, soundboard, social or about: " + v;
  o.start = v;
  return "";
}

// The usage text lists the rows in this order. The designated initialisers must follow the order
// of OptionSpec's fields, or the table does not compile.
const OptionSpec kOptions[] = {
    {.name = "--help", .help = "show this help and exit", .flag = &Options::help, .alias = "-h"},
    {.name = "--version", .help = "print the version and exit", .flag = &Options::version},
    {.name = "--simulator",
     .help = "development start path: straight to the soundboard, services simulated",
     .flag = &Options::simulator},
    {.name = "--start",
     .value = "NAME",
     .help = "open on main, soundboard, social or about (a device: after the splash)",
     .read = readStart},
    {.name = "--size",
     .value = "WxH",
     .help = "device screen in pixels, portrait (default 480x800)",
     .read = readSize},
    {.name = "--landscape", .help = "start with the device turned", .flag = &Options::landscape},
    {.name = "--headless",
     .help = "no window and no sound, on the virtual clock",
     .flag = &Options::headless},
    {.name = "--offscreen",
     .help = "render the frames without a window",
     .flag = &Options::offscreen},
    {.name = "--clock",
     .value = "real|virtual",
     .help = "offscreen: real time (default), or virtual: the same frames every run",
     .read = readClock},
    {.name = "--renderer",
     .value = "auto|gl|software",
     .help = "SDL renderer; auto (default): GL unless its driver draws on the CPU",
     .read = readRenderer},
    {.name = "--script",
     .value = "FILE",
     .help = "drive the app with the commands in FILE; the run ends with it",
     .text = &Options::script},
    {.name = "--trace",
     .value = "FILE",
     .help = "write one JSON line per outward effect to FILE",
     .text = &Options::trace},
    {.name = "--resources",
     .value = "DIR",
     .help = "folder of the app's images, sounds and data",
     .text = &Options::resources},
    {.name = "--documents",
     .value = "DIR",
     .help = "folder of the settings file",
     .text = &Options::documents},
    {.name = "--state",
     .value = "DIR",
     .help = "folder of the debug log and analytics journal",
     .text = &Options::state},
    {.name = "--set",
     .value = "KEY=VALUE",
     .help = "override a service setting of assets/config.json (repeatable)",
     .read = readSetting},
    {.name = "--seed",
     .value = "N",
     .help = "seed of the random draws, to replay a run (the log names each run's seed)",
     .read = readSeed},
    {.name = "--first-frame",
     .help = "end right after the first frame is presented",
     .flag = &Options::firstFrame},
    {.name = "--frames",
     .value = "N",
     .help = "run N frames as fast as possible, print timings, end",
     .read = readFrames},
};

// Whole arguments are compared, so --size=480x800 is an unknown option; the value has to be the
// next argument. The pointer leads into the static table and stays valid.
const OptionSpec* findOption(const std::string& arg) {
  for (const auto& spec : kOptions)
    if (arg == spec.name || (spec.alias && arg == spec.alias)) return &spec;
  return nullptr;
}

// Options that make sense alone but not together; fills in the clock.
std::string checkCombination(Options& o) {
  if (o.headless && o.offscreen) return "--headless and --offscreen exclude each other";
  if (o.clock == "virtual" && !o.headless && !o.offscreen)
    return "--clock virtual needs --offscreen: a window runs on the real clock";
  if (o.clock == "real" && o.headless)
    return "--clock real needs --offscreen: --headless runs on the virtual clock";
  // An empty clock means --clock was not given, so it passes both checks above. --headless then
  // gets virtual, and a window or --offscreen gets real.
  if (o.clock.empty()) o.clock = o.headless ? "virtual" : "real";
  return "";
}

// In a window the keyboard stands in for a phone's keys and for turning and tilting it.
constexpr const char* kKeys =
    "\nKeys:\n"
    "  Escape, Backspace  back (Backspace only outside a text box)\n"
    "  F1, Menu           menu\n"
    "  Ctrl+Left          turn the device a quarter anticlockwise (portrait to landscapeRight)\n"
    "  Ctrl+Right         turn the device a quarter clockwise (portrait to landscapeLeft)\n"
    "  arrow keys         tilt the device 5 degrees a press (held: more, up to 45 each way);\n"
    "                     it stays tilted when the key is let go\n"
    "  Ctrl+0             lay the device back upright: portrait, held level\n"
    "  M                  mute every sound, or hear them again (remembered)\n"
    "  Space              on the soundboard: stop the nag playing\n";

}  // namespace

std::string usage() {
  std::vector<std::string> heads;
  // The longest head sets the help column. With --renderer auto|gl|software, 27 characters, the
  // help starts after 2 + 27 + 2 = 31, and --help gets 29 - 6 = 23 blanks.
  std::size_t width = 0;
  for (const auto& spec : kOptions) {
    std::string head = spec.name;
    if (spec.value) head += std::string(" ") + spec.value;
    width = std::max(width, head.size());
    heads.push_back(head);
  }
  std::string out = "usage: vexmap [options]\n\n";
  for (std::size_t i = 0; i < heads.size(); ++i)
    out +=
        "  " + heads[i] + std::string(width + 2 - heads[i].size(), ' ') + kOptions[i].help + "\n";
  out += kKeys;
  return out;
}

ParsedOptions parseCommandLine(const std::vector<std::string>& args) {
  ParsedOptions out;
  for (std::size_t i = 0; i < args.size() && out.error.empty(); ++i) {
    const OptionSpec* spec = findOption(args[i]);
    if (!spec) {
      out.error = "unknown option: " + args[i];
      break;
    }
    Options& o = out.options;
    if (spec->flag) {
      o.*(spec->flag) = true;
      continue;
    }
    if (i + 1 >= args.size()) {
      out.error = args[i] + " needs a value";
      break;
    }
    // The next argument is taken as it stands, even when it looks like an option: --script --trace
    // stores --trace as the script. Advancing i here keeps the loop from reading the value as an
    // option.
    const std::string& value = args[++i];
    if (spec->text) {
      o.*(spec->text) = value;
    } else {
      out.error = spec->read(o, value);
    }
  }
  if (out.error.empty()) out.error = checkCombination(out.options);
  return out;
}

}  // namespace vexmap
