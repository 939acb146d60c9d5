#include "kiln/backend/sdl/fonts.h"

#include <algorithm>
#include <cmath>

#include "kiln/core/log.h"

namespace kiln {

Fonts::~Fonts() {
  for (auto& [key, font] : faces_) TTF_CloseFont(font);
  if (initialised_) TTF_Quit();
}

bool Fonts::init() {
  if (initialised_) return true;
  if (failed_) return false;
  if (TTF_Init() != 0) {
    failed_ = true;
    log(LogLevel::Warn, std::string("the type library did not start: ") + TTF_GetError());
    return false;
  }
  initialised_ = true;
  return true;
}

int Fonts::pixelSize(const TextStyle& style) {
  double size = std::isfinite(style.size) ? style.size : 16;
  return std::clamp(static_cast<int>(std::lround(size)), 1, 1000);
}

bool Fonts::isBold(const TextStyle& style) {
  return style.bold || style.font == "native.systemFontBold";
}

TTF_Font* Fonts::face(const TextStyle& style) {
  if (!init()) return nullptr;
  bool bold = isBold(style);
  if (!style.font.empty() && style.font != "native.systemFont" &&
      style.font != "native.systemFontBold")
    logOnce(LogLevel::Info, "font '" + style.font + "' is drawn in the system font");
  auto key = std::make_pair(bold, pixelSize(style));
  if (auto it = faces_.find(key); it != faces_.end()) return it->second;
  const char* file = bold ? kBold : kRegular;
  TTF_Font* font = TTF_OpenFont(file, key.second);
  if (!font) {
    logOnce(LogLevel::Warn, std::string("cannot open the system font ") + file + ": " +
                                TTF_GetError() + " (install fonts-dejavu-core)");
    return nullptr;
  }
  faces_[key] = font;
  return font;
}

namespace {

// A text object is one line: a line break or a tab in it stands as a space, not as the face's
// box for a character it cannot draw.
std::string asOneLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  return text;
}

}  // namespace

TextMetrics Fonts::measure(const TextStyle& style, const std::string& text) {
  TTF_Font* font = face(style);
  if (!font) return estimateText(style, text);
  int w = 0, h = 0;
  if (!text.empty() && TTF_SizeUTF8(font, asOneLine(text).c_str(), &w, &h) != 0)
    return estimateText(style, text);
  return {static_cast<double>(w), static_cast<double>(TTF_FontHeight(font))};
}

SDL_Surface* Fonts::render(const TextStyle& style, const std::string& text) {
  if (text.empty()) return nullptr;  // SDL_ttf gives no surface for an empty text
  TTF_Font* font = face(style);
  if (!font) return nullptr;
  return TTF_RenderUTF8_Blended(font, asOneLine(text).c_str(), SDL_Color{255, 255, 255, 255});
}

}  // namespace kiln
