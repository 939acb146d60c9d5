#include "kiln/backend/sdl/gl_probe.h"

#include <algorithm>
#include <cctype>

namespace kiln {
namespace {

constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER, without GL's headers

}  // namespace

std::optional<std::string> glRendererName(SDL_Window* window, std::string* error) {
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) {
    if (error) *error = std::string("no GL context: ") + SDL_GetError();
    return std::nullopt;
  }
  using GetString = const unsigned char* (*)(unsigned);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
  std::optional<std::string> answer;
  if (name) {
    answer = reinterpret_cast<const char*>(name);
  } else if (error) {
    *error = "the GL driver does not name its renderer";
  }
  SDL_GL_DeleteContext(context);
  return answer;
}

bool isSoftwareRasteriser(const std::string& rendererName) {
  std::string lower = rendererName;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const char* soft : {"llvmpipe", "softpipe", "swrast"})
    if (lower.find(soft) != std::string::npos) return true;
  return false;
}

}  // namespace kiln
