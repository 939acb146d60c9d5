// Asks the GL driver what it is, so that a renderer can be chosen for the machine: where GL is
// itself a software rasteriser, SDL's software renderer draws the same frames for a fraction of
// the cost.
#pragma once

#include <ctime>
#include <optional>
#include <string>

struct SDL_Window;  // SDL's own name: this header is included where SDL's are not

namespace kiln {

// The GL driver's renderer string for a window made with SDL_WINDOW_OPENGL; nothing, with
// `error`, when no GL context can be made on it.
std::optional<std::string> glRendererName(SDL_Window* window, std::string* error);

// True for the renderer strings of GL drivers that rasterise on the CPU (llvmpipe, softpipe,
// swrast), in any case.
bool isSoftwareRasteriser(const std::string& rendererName);

// The probe's side, for the main() of a program that may be started as the probe (below):
// called first thing, it answers and exits where this process was started as one
// (KILN_GL_PROBE=1); elsewhere it returns at once, and from then on this program may start
// itself as the probe. Nothing of the probe runs in a program that does not call it.
void answerGlProbeIfAsked();

// Asks the same in a short-lived child process, this program started again with
// KILN_GL_PROBE=1 on `videoDriver`: it answers from answerGlProbeIfAsked() and exits, and the
// GL driver's libraries leave with it. The renderer string, "" where no GL context can be made,
// or nothing, with `error`, when the child gave no answer or this program does not answer.
std::optional<std::string> glRendererNameInChild(const std::string& videoDriver,
                                                 std::string* error);

// Asks the same in a child process started the same way that keeps the answer in `file`
// itself (see writeGlAnswer), without waiting for it: the answer is there for the next start,
// also when this process ends first. False, with `error`, where it could not be started or this
// program does not answer.
bool keepGlRendererNameFromChild(const std::string& videoDriver, const std::string& file,
                                 std::string* error);

// What the GL driver answered on a video driver, and when it was asked.
struct GlAnswer {
  std::string renderer;  // "": no GL context could be made
  std::time_t asked = 0;
};
// The answer kept in `file` for `videoDriver`; nothing when there is none or the file is not
// one this wrote (every line "driver TAB seconds TAB renderer", printable, of sensible length).
std::optional<GlAnswer> readGlAnswer(const std::string& file, const std::string& videoDriver);
// Keeps the answer for `videoDriver`, and the other drivers' answers as they were; the file is
// replaced whole (written beside it, then renamed), so a failed write leaves the old one.
bool writeGlAnswer(const std::string& file, const std::string& videoDriver, const GlAnswer& answer,
                   std::string* error);

}  // namespace kiln
