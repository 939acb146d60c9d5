/*
 * Finds out which renderer the GL driver uses, either in this process or in a second copy of the
 * program started from /proc/self/exe. The copy learns its role from environment variables:
 * answerGlProbe prints one line for the parent to parse or, when a file is named too, merges its
 * answer into that file for a later readGlAnswer. answerGlProbeIfAsked has to run before either
 * function that starts a child, because it sets the flag they check. The printed line and the file
 * format are both written and parsed here, so a change on one side needs its match on the other.
 */
#include "kiln/backend/sdl/gl_probe.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "kiln/backend/sdl/launcher.h"
#include "kiln/core/clock.h"
#include "kiln/platform/files.h"

namespace kiln {
namespace {

constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER, without GL's headers

}  // namespace

std::optional<std::string> glRendererName(SDL_Window* window, std::string* error) {
  // Creating the context also makes it current, which glGetString depends on: it answers for the
  // current context.
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) {
    if (error) *error = std::string("no GL context: ") + SDL_GetError();
    return std::nullopt;
  }
  using GetString = const unsigned char* (*)(unsigned);
  // Looked up after the context exists, as SDL asks: on some platforms the address is valid for
  // the current context alone.
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
  std::optional<std::string> answer;
  if (name) {
    // The characters belong to the driver, so they are copied before the context is deleted.
    answer = reinterpret_cast<const char*>(name);
  } else if (error) {
    *error = "the GL driver does not name its renderer";
  }
  SDL_GL_DeleteContext(context);
  return answer;
}

bool isSoftwareRasteriser(const std::string& rendererName) {
  // A lower-case copy is searched by substring, since drivers add details around the name:
  // "LLVMpipe (256 bits)" matches "llvmpipe".
  std::string lower = rendererName;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const char* soft : {"llvmpipe", "softpipe", "swrast"})
    if (lower.find(soft) != std::string::npos) return true;
  return false;
}

namespace {

constexpr const char* kProbeVariable = "KILN_GL_PROBE";
constexpr const char* kProbeFileVariable = "KILN_GL_PROBE_FILE";
constexpr int kProbeTimeoutMs = 5000;
// Applied when writing, when reading and to the child's line. Were the writer's limit the larger
// one, a single long name would make readAnswers reject the whole file.
constexpr std::size_t kLongestRenderer = 200;

// Set by answerGlProbeIfAsked: only a program that answers may be started as the probe (any
// other would run as itself, again, in the child).
std::atomic<bool> answersProbe{false};

bool checkAnswersProbe(std::string* error) {
  if (answersProbe) return true;
  if (error)
    *error =
        "this program does not answer the GL probe (its main() calls no "
        "answerGlProbeIfAsked())";
  return false;
}

// The child's side: asks the GL driver, answers into the file KILN_GL_PROBE_FILE names or on
// standard output, and exits.
[[noreturn]] void answerGlProbe() {
  // Stays empty when SDL, the window or the context fails; all of these are reported alike, as no
  // renderer.
  std::optional<std::string> name;
  if (SDL_Init(SDL_INIT_VIDEO) == 0) {
    SDL_Window* w = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    std::string why;
    if (w) name = glRendererName(w, &why);
    if (w) SDL_DestroyWindow(w);
  }
  auto file = environmentVariable(kProbeFileVariable);
  auto driver = environmentVariable("SDL_VIDEODRIVER");
  // The file keys its lines by video driver, so keeping an answer takes both variables; otherwise
  // it goes to standard output.
  if (file && driver) {
    std::string error;
    bool kept = writeGlAnswer(*file, *driver, {name.value_or(""), wallClockSeconds()}, &error);
    std::_Exit(kept ? 0 : 1);
  }
  // The prefix keeps a driver whose name happens to be "none" apart from the answer for no name.
  std::printf("%s\n", name ? ("renderer " + *name).c_str() : "none");
  // std::_Exit need not flush stdio, and output into a pipe is buffered: without this the parent
  // could read nothing.
  std::fflush(stdout);
  std::_Exit(0);
}

bool printable(const std::string& s) {
  // Accepts ASCII 32 to 126. Tab and newline fall outside, so a string that passes cannot split a
  // line of the file into other fields.
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return c >= 32 && c < 127; });
}

// The file's lines for other drivers, and the one for `videoDriver`; false when any line is
// not one of ours.
bool readAnswers(const std::string& file, const std::string& videoDriver,
                 std::vector<std::string>* others, std::optional<GlAnswer>* mine) {
  // A file that cannot be opened yields no lines and so counts as an empty one, not as a foreign
  // one: the first answer can be written that way.
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    // For "x11 TAB 1700 TAB llvmpipe" tab1 is 3 and tab2 is 8, which gives "x11", "1700" and
    // "llvmpipe". The renderer may be empty, the driver may not.
    auto tab1 = line.find('\t'), tab2 = line.find('\t', tab1 == std::string::npos ? 0 : tab1 + 1);
    if (tab1 == std::string::npos || tab2 == std::string::npos || tab1 == 0) return false;
    std::string driver = line.substr(0, tab1), seconds = line.substr(tab1 + 1, tab2 - tab1 - 1);
    std::string renderer = line.substr(tab2 + 1);
    // Twelve digits at most, so std::stoll below can neither overflow nor throw.
    if (seconds.empty() || seconds.size() > 12 ||
        !std::all_of(seconds.begin(), seconds.end(), ::isdigit) ||
        renderer.size() > kLongestRenderer || !printable(driver) || !printable(renderer))
      return false;
    // Lines for other drivers are kept word for word for the rewrite. Should a driver have several
    // lines, the last one counts.
    if (driver != videoDriver) {
      others->push_back(line);
    } else {
      *mine = GlAnswer{renderer, static_cast<std::time_t>(std::stoll(seconds))};
    }
  }
  return true;
}

}  // namespace

void answerGlProbeIfAsked() {
  // answerGlProbe does not return, so a child never reaches the flag below nor the rest of main().
  if (environmentVariable(kProbeVariable) == "1") answerGlProbe();
  answersProbe = true;
}

std::optional<std::string> glRendererNameInChild(const std::string& videoDriver,
                                                 std::string* error) {
  if (!checkAnswersProbe(error)) return std::nullopt;
  std::string output;
  // The link is followed in the new process before its exec, where it still names this program's
  // own binary.
  if (!runForOutput({"/proc/self/exe"},
                    {std::string(kProbeVariable) + "=1", "SDL_VIDEODRIVER=" + videoDriver},
                    kProbeTimeoutMs, &output, error))
    return std::nullopt;
  // One newline goes, no more: if a library printed lines of its own around the answer, the result
  // fails the tests below instead of being taken for a name.
  if (!output.empty() && output.back() == '\n') output.pop_back();
  if (output == "none") return std::string();
  // The prefix is 9 characters long, so a bare "renderer " without a name is an error.
  if (output.rfind("renderer ", 0) == 0 && output.size() > 9) {
    std::string name = output.substr(9);
    if (name.size() <= kLongestRenderer && printable(name)) return name;
  }
  if (error) *error = "the GL probe answered something else than a renderer";
  return std::nullopt;
}

bool keepGlRendererNameFromChild(const std::string& videoDriver, const std::string& file,
                                 std::string* error) {
  if (!checkAnswersProbe(error)) return false;
  // True means the child was started, not that it kept an answer; that shows when the file is
  // read.
  return spawnDetached({"/proc/self/exe"},
                       {std::string(kProbeVariable) + "=1", "SDL_VIDEODRIVER=" + videoDriver,
                        std::string(kProbeFileVariable) + "=" + file},
                       error);
}

std::optional<GlAnswer> readGlAnswer(const std::string& file, const std::string& videoDriver) {
  std::vector<std::string> others;
  std::optional<GlAnswer> mine;
  if (!readAnswers(file, videoDriver, &others, &mine)) return std::nullopt;
  return mine;
}

bool writeGlAnswer(const std::string& file, const std::string& videoDriver, const GlAnswer& answer,
                   std::string* error) {
  // Refuses what readAnswers would not take back: one such line would cost the other drivers their
  // answers too.
  if (videoDriver.empty() || !printable(videoDriver) ||
      videoDriver.find('\t') != std::string::npos || !printable(answer.renderer) ||
      answer.renderer.size() > kLongestRenderer) {
    if (error) *error = "not an answer to keep";
    return false;
  }
  std::vector<std::string> others;
  std::optional<GlAnswer> old;
  // The list may already hold lines read before the bad one, hence the clear. The old answer for
  // this driver is dropped, which leaves it one line.
  if (!readAnswers(file, videoDriver, &others, &old)) others.clear();  // not ours: start anew
  std::string text;
  for (const auto& line : others) text += line + '\n';
  text += videoDriver + '\t' + std::to_string(static_cast<long long>(answer.asked)) + '\t' +
          answer.renderer + '\n';
  // Written beside the file under a name of its own, never through a link, then renamed over it.
  std::string why;
  if (!replaceFile(file, text, &why)) {
    if (error) *error = why;
    return false;
  }
  return true;
}

}  // namespace kiln
