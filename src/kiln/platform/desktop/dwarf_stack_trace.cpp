// The call stack on a desktop: return addresses from backtrace(), named from the debug
// information by elfutils' libdw.
#include <cxxabi.h>
#include <dwarf.h>
#include <elfutils/libdwfl.h>
#include <execinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <mutex>

#include "kiln/platform/stack_trace.h"

namespace kiln {
namespace {

// Only the binaries' own debug information: a separate debug file would be looked up
// elsewhere (even fetched from a server, where the environment names one), and an error
// report must not wait for that.
int noSeparateDebugInfo(Dwfl_Module*, void**, const char*, Dwarf_Addr, const char*, const char*,
                        GElf_Word, char**) {
  return -1;
}

const Dwfl_Callbacks kCallbacks = {
    .find_elf = dwfl_linux_proc_find_elf,
    .find_debuginfo = noSeparateDebugInfo,
    .section_address = nullptr,
    .debuginfo_path = nullptr,
};

// "ns::Class::method[abi:cxx11](int, char) const" -> "ns::Class::method", and
// "void ns::f<int>(int)" -> "ns::f<int>"; lambdas keep their braces
// ("f()::{lambda()#1}::operator()").
std::string withoutParameters(std::string name) {
  // The cold part of a function that the compiler split off: "f() [clone .cold]".
  if (auto clone = name.find(" [clone "); clone != std::string::npos) name.resize(clone);
  for (auto at = name.find("[abi:"); at != std::string::npos; at = name.find("[abi:", at)) {
    auto end = name.find(']', at);
    if (end == std::string::npos) break;
    name.erase(at, end + 1 - at);
  }
  const std::string constSuffix = " const";
  if (name.size() > constSuffix.size() &&
      name.compare(name.size() - constSuffix.size(), constSuffix.size(), constSuffix) == 0) {
    name.resize(name.size() - constSuffix.size());
  }
  if (!name.empty() && name.back() == ')') {
    int depth = 0;
    for (std::size_t i = name.size(); i-- > 0;) {
      if (name[i] == ')') ++depth;
      if (name[i] == '(' && --depth == 0) {
        name.resize(i);
        break;
      }
    }
  }
  // A function template's name starts with its return type, up to the last space outside
  // brackets.
  if (name.empty() || name.back() != '>') return name;
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c == '<' || c == '(' || c == '{' || c == '[') ++depth;
    if (c == '>' || c == ')' || c == '}' || c == ']') --depth;
    if (c == ' ' && depth == 0) start = i + 1;
  }
  return name.substr(start);
}

std::string demangled(const char* name) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> plain(
      abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
  return withoutParameters(status == 0 && plain ? plain.get() : name);
}

// The declaration that a definition or an inlined call refers back to.
Dwarf_Die declarationOf(Dwarf_Die die) {
  for (int hops = 0; hops < 8; ++hops) {
    Dwarf_Attribute attr;
    Dwarf_Die next;
    Dwarf_Attribute* ref = dwarf_attr(&die, DW_AT_abstract_origin, &attr);
    if (!ref) ref = dwarf_attr(&die, DW_AT_specification, &attr);
    if (!ref || !dwarf_formref_die(ref, &next)) break;
    die = next;
  }
  return die;
}

// The entries from `parent` down to the one at `target`. Entries are laid out in order, so
// the way down is through the last child that starts before the target.
bool pathTo(Dwarf_Die parent, Dwarf_Off target, std::vector<Dwarf_Die>& path) {
  for (int depth = 0; depth < 64; ++depth) {
    Dwarf_Die child;
    if (dwarf_child(&parent, &child) != 0) return false;
    bool found = false;
    Dwarf_Die before;
    do {
      Dwarf_Off at = dwarf_dieoffset(&child);
      if (at == target) {
        path.push_back(child);
        return true;
      }
      if (at > target) break;
      before = child;
      found = true;
    } while (dwarf_siblingof(&child, &child) == 0);
    if (!found) return false;
    path.push_back(before);
    parent = before;
  }
  return false;
}

// The entries around a declaration, from its unit's top down to it; empty when not found.
std::vector<Dwarf_Die> scopesAround(Dwarf_Die declaration) {
  Dwarf_Die unit;
  std::vector<Dwarf_Die> path;
  if (!dwarf_diecu(&declaration, &unit, nullptr, nullptr) ||
      !pathTo(unit, dwarf_dieoffset(&declaration), path)) {
    path.clear();
  }
  return path;
}

// "ns::Class::name" from the namespaces, classes and functions around a declaration: what a
// function without a linkage name (one of internal linkage) is called. A lambda's class has no
// name and shows as "{lambda}".
std::string qualifiedName(Dwarf_Die declaration, const std::vector<Dwarf_Die>& path,
                          int depth = 0) {
  const char* own = dwarf_diename(&declaration);
  std::string name;
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    Dwarf_Die scope = path[i];
    int tag = dwarf_tag(&scope);
    const char* part = dwarf_diename(&scope);
    if (tag == DW_TAG_namespace) {
      name += part ? part : "(anonymous namespace)";
    } else if (tag == DW_TAG_class_type || tag == DW_TAG_structure_type ||
               tag == DW_TAG_union_type) {
      name += part ? part : "{lambda}";
    } else if (tag == DW_TAG_subprogram && depth < 4) {
      // A function's definition may stand outside its class: its name is that of its
      // declaration.
      Dwarf_Die outer = declarationOf(scope);
      name = qualifiedName(outer, scopesAround(outer), depth + 1);
    } else {
      continue;
    }
    name += "::";
  }
  return name + (own ? own : "unknown");
}

// One function-like scope (a function, or a call inlined into it) as a frame; `symbol` names
// the function when the scope is the function that holds pc.
StackFrame frameOf(Dwarf_Die* die, const char* symbol, const std::string& module) {
  StackFrame frame;
  frame.module = module;
  Dwarf_Die declaration = declarationOf(*die);
  std::vector<Dwarf_Die> path = scopesAround(declaration);
  Dwarf_Attribute attr;
  const char* linkage = dwarf_formstring(dwarf_attr_integrate(die, DW_AT_linkage_name, &attr));
  if (linkage) {
    frame.function = demangled(linkage);
  } else if (symbol) {
    frame.function = demangled(symbol);
  } else {
    frame.function = qualifiedName(declaration, path);
  }
  // A lambda's function has no place of its own in the debug information; its class has.
  Dwarf_Die* placed = die;
  int line = 0;
  if (dwarf_decl_line(placed, &line) != 0 && path.size() >= 2 &&
      dwarf_tag(&path[path.size() - 2]) == DW_TAG_structure_type &&
      !dwarf_diename(&path[path.size() - 2])) {
    placed = &path[path.size() - 2];
    if (dwarf_decl_line(placed, &line) != 0) line = 0;
  }
  frame.line = line;
  const char* file = dwarf_decl_file(placed);
  frame.file = file ? file : "";
  return frame;
}

// The process's modules (executable and libraries) and their debug information, read once and
// kept: a report needs them again, and reading them is what costs.
class Symbolizer {
 public:
  Symbolizer() : dwfl_(dwfl_begin(&kCallbacks), &dwfl_end) { reportModules(); }

  void describe(Dwarf_Addr pc, std::vector<StackFrame>& out) {
    Dwfl_Module* module = moduleAt(pc);
    if (!module) {
      out.push_back({});
      return;
    }
    const char* path =
        dwfl_module_info(module, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    std::string name = path ? std::filesystem::path(path).filename().string() : "";
    const char* symbol = dwfl_module_addrname(module, pc);
    std::size_t before = out.size();
    addScopes(module, pc, symbol, name, out);
    if (out.size() > before) return;
    // No debug information: the symbol table still names the function.
    StackFrame frame;
    frame.module = name;
    if (symbol) frame.function = demangled(symbol);
    out.push_back(frame);
  }

 private:
  void reportModules() {
    if (!dwfl_) return;
    dwfl_report_begin(dwfl_.get());
    dwfl_linux_proc_report(dwfl_.get(), getpid());
    dwfl_report_end(dwfl_.get(), nullptr, nullptr);
  }

  // A library loaded since the last look is found by looking again.
  Dwfl_Module* moduleAt(Dwarf_Addr pc) {
    if (!dwfl_) return nullptr;
    Dwfl_Module* module = dwfl_addrmodule(dwfl_.get(), pc);
    if (!module) {
      reportModules();
      module = dwfl_addrmodule(dwfl_.get(), pc);
    }
    return module;
  }

  // The functions around pc, innermost first: calls inlined into others, then the function
  // that holds them.
  static void addScopes(Dwfl_Module* module, Dwarf_Addr pc, const char* symbol,
                        const std::string& name, std::vector<StackFrame>& out) {
    Dwarf_Addr bias = 0;
    Dwarf_Die* unit = dwfl_module_addrdie(module, pc, &bias);
    if (!unit) return;
    std::vector<Dwarf_Die> chain = functionsAt(unit, pc - bias);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      bool outermost = std::next(it) == chain.rend();
      out.push_back(frameOf(&*it, outermost ? symbol : nullptr, name));
    }
  }

  // The function that holds pc and the calls inlined into it around pc, outermost first.
  static std::vector<Dwarf_Die> functionsAt(Dwarf_Die* unit, Dwarf_Addr pc) {
    std::vector<Dwarf_Die> chain;
    Dwarf_Die* scopes = nullptr;
    int count = dwarf_getscopes(unit, pc, &scopes);
    if (count > 0) {
      // The scopes of the innermost one itself, without the detour through an inlined
      // function's abstract definition that the lookup by address takes.
      Dwarf_Die innermost = scopes[0];
      std::free(scopes);
      scopes = nullptr;
      count = dwarf_getscopes_die(&innermost, &scopes);
      for (int i = 0; i < count; ++i) {
        int tag = dwarf_tag(&scopes[i]);
        if (tag != DW_TAG_subprogram && tag != DW_TAG_inlined_subroutine) continue;
        chain.insert(chain.begin(), scopes[i]);
        if (tag == DW_TAG_subprogram) break;
      }
    }
    std::free(scopes);
    // The lookup by address looks only inside entries that hold pc, so it misses a function
    // defined inside another (a lambda that the compiler did not inline): look everywhere.
    if (chain.empty()) findFunctions(*unit, pc, chain);
    return chain;
  }

  static bool findFunctions(Dwarf_Die parent, Dwarf_Addr pc, std::vector<Dwarf_Die>& chain,
                            int depth = 0) {
    Dwarf_Die child;
    if (depth > 64 || dwarf_child(&parent, &child) != 0) return false;
    do {
      int tag = dwarf_tag(&child);
      bool function = tag == DW_TAG_subprogram || tag == DW_TAG_inlined_subroutine;
      if (function && dwarf_haspc(&child, pc) == 1) {
        chain.push_back(child);
        findFunctions(child, pc, chain, depth + 1);  // calls inlined into it
        return true;
      }
      bool mayHold = tag == DW_TAG_subprogram || tag == DW_TAG_namespace ||
                     tag == DW_TAG_class_type || tag == DW_TAG_structure_type ||
                     tag == DW_TAG_union_type || tag == DW_TAG_lexical_block;
      if (mayHold && dwarf_haschildren(&child) && findFunctions(child, pc, chain, depth + 1))
        return true;
    } while (dwarf_siblingof(&child, &child) == 0);
    return false;
  }

  std::unique_ptr<Dwfl, decltype(&dwfl_end)> dwfl_;
};

}  // namespace

[[gnu::noinline]] std::vector<StackFrame> stackTrace() {
  void* addresses[128];
  int count = backtrace(addresses, 128);
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  static Symbolizer symbolizer;
  std::vector<StackFrame> frames;
  // Return addresses: the call that each made is the byte before.
  for (int i = 0; i < count; ++i) {
    symbolizer.describe(reinterpret_cast<Dwarf_Addr>(addresses[i]) - 1, frames);
  }
  // The innermost frames are this function and, under a sanitizer, its stand-in for
  // backtrace(): the caller's stack begins after this function.
  auto own = std::find_if(frames.begin(), frames.end(),
                          [](const StackFrame& f) { return f.function == "kiln::stackTrace"; });
  frames.erase(frames.begin(), own == frames.end()
                                   ? frames.begin() + std::min<std::size_t>(1, frames.size())
                                   : own + 1);
  return frames;
}

}  // namespace kiln
