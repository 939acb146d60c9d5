#include "vexmap/command_line.h"

#include <charconv>

namespace vexmap {
namespace {

bool parseSize(const std::string& text, int* w, int* h) {
  auto x = text.find('x');
  if (x == std::string::npos) return false;
  auto read = [](std::string_view s, int* out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
    return ec == std::errc() && p == s.data() + s.size() && *out >= 16 && *out <= 8192;
  };
  std::string_view all(text);
  return read(all.substr(0, x), w) && read(all.substr(x + 1), h);
}

}  // namespace

std::string usage() {
  return "usage: vexmap [options]\n"
         "\n"
         "  --help                 show this help and exit\n"
         "  --version              print the version and exit\n"
         "  --simulator            take the development start path (straight to the "
         "soundboard, simulated online services)\n"
         "  --size WxH             device screen in pixels, portrait (default 480x800)\n"
         "  --landscape            start with the device turned\n"
         "  --headless             no window and no sound, on a virtual clock\n"
         "  --offscreen            render the frames without a window\n"
         "  --renderer gl|software SDL renderer (default gl)\n"
         "  --script FILE          drive the app with the commands in FILE\n"
         "  --trace FILE           write one JSON line per outward effect to FILE\n"
         "  --resources DIR        folder of the app's images, sounds and data\n"
         "  --documents DIR        folder of the settings file\n"
         "  --state DIR            folder of the debug log and analytics journal\n"
         "  --set KEY=VALUE        override a service setting of assets/config.json "
         "(repeatable)\n"
         "  --first-frame          end right after the first frame is presented\n"
         "  --frames N             run N frames as fast as possible, print timings, end\n";
}

ParsedOptions parseCommandLine(const std::vector<std::string>& args) {
  ParsedOptions out;
  Options& o = out.options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string* into) {
      if (i + 1 >= args.size()) {
        out.error = a + " needs a value";
        return false;
      }
      *into = args[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--offscreen") {
      o.offscreen = true;
    } else if (a == "--simulator") {
      o.simulator = true;
    } else if (a == "--landscape") {
      o.landscape = true;
    } else if (a == "--first-frame") {
      o.firstFrame = true;
    } else if (a == "--size") {
      if (!value(&v)) break;
      if (!parseSize(v, &o.width, &o.height)) {
        out.error = "--size takes WxH, each from 16 to 8192: " + v;
        break;
      }
    } else if (a == "--renderer") {
      if (!value(&o.renderer)) break;
      if (o.renderer != "gl" && o.renderer != "software") {
        out.error = "--renderer takes gl or software: " + o.renderer;
        break;
      }
    } else if (a == "--frames") {
      if (!value(&v)) break;
      auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), o.frames);
      if (ec != std::errc() || p != v.data() + v.size() || o.frames < 1) {
        out.error = "--frames takes a whole number above 0: " + v;
        break;
      }
    } else if (a == "--script") {
      if (!value(&o.script)) break;
    } else if (a == "--trace") {
      if (!value(&o.trace)) break;
    } else if (a == "--resources") {
      if (!value(&o.resources)) break;
    } else if (a == "--documents") {
      if (!value(&o.documents)) break;
    } else if (a == "--state") {
      if (!value(&o.state)) break;
    } else if (a == "--set") {
      if (!value(&v)) break;
      auto eq = v.find('=');
      if (eq == std::string::npos || eq == 0) {
        out.error = "--set takes KEY=VALUE: " + v;
        break;
      }
      o.settings.emplace_back(v.substr(0, eq), v.substr(eq + 1));
    } else {
      out.error = "unknown option: " + a;
      break;
    }
  }
  if (out.error.empty() && o.headless && o.offscreen)
    out.error = "--headless and --offscreen exclude each other";
  return out;
}

}  // namespace vexmap
