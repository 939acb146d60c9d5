// System-font type on SDL_ttf: DejaVu Sans regular and bold, opened once per size, for
// measuring texts and drawing them.
#pragma once

#include <SDL_ttf.h>

#include <map>
#include <string>
#include <utility>

#include "kiln/display/picture.h"

namespace kiln {

class Fonts {
 public:
  static constexpr const char* kRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  static constexpr const char* kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

  Fonts() = default;
  ~Fonts();
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;

  // The face for a style (the system font for "" and "native.systemFont", bold also for
  // "native.systemFontBold"); null, after one log line, when no face can be opened.
  TTF_Font* face(const TextStyle& style);
  // Width of the text and the line height of its face; a rough estimate without a face.
  TextMetrics measure(const TextStyle& style, const std::string& text);
  // The text in white on transparent, or null for an empty text or without a face.
  SDL_Surface* render(const TextStyle& style, const std::string& text);

  // The pixel size a style is set in (whole pixels, at least 1).
  static int pixelSize(const TextStyle& style);
  // Whether a style is set in the bold face.
  static bool isBold(const TextStyle& style);

 private:
  bool init();

  bool initialised_ = false;
  bool failed_ = false;
  std::map<std::pair<bool, int>, TTF_Font*> faces_;  // (bold, size)
};

}  // namespace kiln
