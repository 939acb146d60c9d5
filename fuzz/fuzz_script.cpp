// The script reader: any text either reads as commands of the known shapes or is refused with
// the number of the line at fault. What reads, written out again one command a line, reads
// back as the same commands.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kiln/script/script.h"
#include "max_len.h"

// The app reads a script of up to 16 MiB (kMaxScriptBytes in src/vexmap/run.cpp).
FUZZ_MAX_LEN(16 << 20)

namespace {

bool sameCommands(const kiln::ParsedScript& a, const kiln::ParsedScript& b) {
  if (a.commands.size() != b.commands.size()) return false;
  for (std::size_t i = 0; i < a.commands.size(); ++i) {
    if (a.commands[i].verb != b.commands[i].verb || a.commands[i].args != b.commands[i].args)
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  kiln::ParsedScript parsed = kiln::parseScript(text);
  if (!parsed.ok()) {
    std::string prefix = "line " + std::to_string(parsed.errorLine) + ": ";
    if (parsed.errorLine < 1 || !parsed.commands.empty() ||
        parsed.error.compare(0, prefix.size(), prefix) != 0)
      __builtin_trap();
    return 0;
  }
  if (!parsed.error.empty()) __builtin_trap();
  int line = 0;
  std::string written;
  for (const auto& c : parsed.commands) {
    if (c.line <= line || c.verb.empty() || c.args.empty() != (c.verb == "quit")) __builtin_trap();
    line = c.line;
    written += c.verb;
    for (const auto& arg : c.args) written += " " + arg;
    // A line may end in a carriage return of its own, which the reader keeps in `type` text.
    written += "\r\n";
  }
  if (!sameCommands(parsed, kiln::parseScript(written))) __builtin_trap();
  return 0;
}
