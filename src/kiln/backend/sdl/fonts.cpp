/*
 * Measures texts and draws them into surfaces, opening the type library and its faces on first
 * need. Measuring and drawing share one path: the main face for the style, then the text cut into
 * runs by face, then the runs' widths added up or their pictures laid side by side. The symbol
 * face is looked up only where a run needs it, and symbols_ decides whether that lookup opens a
 * file, starts the fetch or gives nothing. Opened faces belong to the two maps; callers borrow the
 * pointers and must not close them.
 */
#include "kiln/backend/sdl/fonts.h"

#include <algorithm>
#include <cmath>

#include "kiln/core/log.h"
#include "kiln/core/utf8.h"

namespace kiln {

// Faces are closed before TTF_Quit, since they need the library still running; without a
// successful init() there is nothing to quit.
Fonts::~Fonts() {
  for (auto& [key, font] : faces_) TTF_CloseFont(font);
  for (auto& [size, font] : symbolFaces_) TTF_CloseFont(font);
  if (initialised_) TTF_Quit();
}

bool Fonts::init() {
  if (initialised_) return true;
  // A failed start is remembered, so later calls neither try again nor repeat the warning.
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
  // NaN and infinity have no whole-number rounding, so they fall back to 16. Otherwise 12.5 gives
  // 13, and 0 or a negative size gives 1.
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
  // The key holds the rounded size, so 15.6 and 16.2 share the face opened at 16. A failed open is
  // not stored: the next call tries the file again.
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

TTF_Font* Fonts::symbolFace(const TextStyle& style) {
  return symbolFaceFor(style, 0);
}

TTF_Font* Fonts::symbolFaceFor(const TextStyle& style, std::uint32_t wanted) {
  if (!init()) return nullptr;
  if (symbols_ == Symbols::NotAsked) {
    // Set before asking, because an answer that comes within the call is accepted only in the
    // Coming state; it also keeps a second character from asking again.
    symbols_ = Symbols::Coming;
    firstWanted_ = wanted;
    log(LogLevel::Info, "fetching the symbol face: a text holds a character the main face lacks");
    auto ask = askSymbols_;  // it may answer at once, and set another
    ask();
  }
  // Tested after the ask, so a face that arrived during it is opened in this same call.
  if (symbols_ != Symbols::System && symbols_ != Symbols::Fetched) return nullptr;
  int size = pixelSize(style);
  if (auto it = symbolFaces_.find(size); it != symbolFaces_.end()) return it->second;
  TTF_Font* font = TTF_OpenFont(symbolPath_.c_str(), size);
  if (!font) {
    const bool system = symbols_ == Symbols::System;
    // One failed open ends symbols at every size, even those already opened, since the test above
    // then returns first. The old state is read beforehand for the message.
    symbols_ = Symbols::None;
    logOnce(LogLevel::Info, (system ? "no symbol font " : "cannot open the symbol face ") +
                                symbolPath_ + ": " + TTF_GetError() +
                                (system ? " (install fonts-symbola)" : "") +
                                ": emoji show as boxes");
    return nullptr;
  }
  symbolFaces_[size] = font;
  return font;
}

void Fonts::fetchSymbolFace(std::function<void()> ask) {
  askSymbols_ = std::move(ask);
  if (!askSymbols_) {
    // A fetched face stays usable; from any other state lookups give null from now on.
    if (symbols_ != Symbols::Fetched) symbols_ = Symbols::None;
    return;
  }
  // The map is keyed by size alone, so a face left from the earlier file would be returned in
  // place of the new one. Symbol face pointers handed out before this call are dead after it.
  for (auto& [size, font] : symbolFaces_) TTF_CloseFont(font);
  symbolFaces_.clear();
  symbols_ = Symbols::NotAsked;
  firstWanted_ = 0;
}

namespace {

// Each byte is widened before shifting, so a high first byte cannot overflow an int. Bytes 00 01
// 00 00 give 0x00010000.
std::uint32_t bigEndian32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         p[3];
}

// Why a font file's table directory does not fit the file ("" when it does): a file cut short
// (a download that stopped) or no font file at all (an error page) is told before the type
// library reads past what is there.
std::string tableFault(SDL_RWops* file) {
  // SDL reports an unknown size as negative, which the test for 12 also catches; the size is
  // therefore never negative where it is cast to unsigned below.
  const Sint64 size = SDL_RWsize(file);
  unsigned char head[12] = {};
  if (size < 12 || SDL_RWread(file, head, 1, sizeof head) != sizeof head)
    return "shorter than a font file's header";
  const std::uint32_t tag = bigEndian32(head);
  if (tag != 0x00010000u && tag != 0x74727565u /* true */ && tag != 0x4F54544Fu /* OTTO */)
    return "not a font file";
  const unsigned tables = (unsigned{head[4]} << 8) | head[5];
  if (tables == 0) return "a font file without tables";
  for (unsigned i = 0; i < tables; ++i) {
    unsigned char entry[16] = {};
    if (SDL_RWread(file, entry, 1, sizeof entry) != sizeof entry)
      return "cut short in its table directory";
    // An entry holds its table's offset at byte 8 and its length at byte 12. They are added in 64
    // bits so that a huge pair cannot wrap round to a small end. In a file of 1000 bytes, offset
    // 900 and length 200 end at 1100, and the file is refused.
    const std::uint64_t end = std::uint64_t{bigEndian32(entry + 8)} + bigEndian32(entry + 12);
    if (end > static_cast<std::uint64_t>(size))
      return "cut short (" + std::to_string(size) + " bytes, a table ends at " +
             std::to_string(end) + ")";
  }
  return "";
}

}  // namespace

std::string Fonts::faceFault(const std::string& path, std::uint32_t wanted) {
  SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
  if (!file) return std::string("cannot read it: ") + SDL_GetError();
  std::string fault = tableFault(file);
  SDL_RWclose(file);
  if (!fault.empty()) return fault;
  TTF_Font* font = TTF_OpenFont(path.c_str(), 16);
  if (!font) return std::string("the type library cannot open it: ") + TTF_GetError();
  // A face that lacks the wanted character is still accepted; only one that claims it and then
  // fails to draw it is at fault. The trial picture is thrown away.
  if (wanted && TTF_GlyphIsProvided32(font, wanted)) {
    SDL_Surface* drawn = TTF_RenderGlyph32_Blended(font, wanted, {255, 255, 255, 255});
    if (!drawn)
      fault = std::string("it cannot draw the character it was fetched for: ") + TTF_GetError();
    SDL_FreeSurface(drawn);
  }
  TTF_CloseFont(font);
  return fault;
}

bool Fonts::symbolFaceArrived(const std::string& path) {
  if (symbols_ != Symbols::Coming) {
    log(LogLevel::Warn, "the symbol face " + path + " came unasked: it is not used");
    return false;
  }
  std::string fault = faceFault(path, firstWanted_);
  if (!fault.empty()) {
    symbols_ = Symbols::None;
    log(LogLevel::Warn,
        "the symbol face " + path + " is refused: " + fault + ": emoji show as boxes");
    return false;
  }
  symbols_ = Symbols::Fetched;
  symbolPath_ = path;
  // Only the file is accepted here; each size is opened when a text next needs it.
  ++facesChanged_;
  log(LogLevel::Info, "the symbol face came: the texts that wait for it are drawn again");
  return true;
}

void Fonts::symbolFaceFailed(const std::string& why) {
  // A failure reported outside a running fetch changes nothing, so it cannot discard a face
  // already here.
  if (symbols_ != Symbols::Coming) return;
  symbols_ = Symbols::None;
  logOnce(LogLevel::Warn, "the symbol face could not be fetched: " + why + ": emoji show as boxes");
}

namespace {

// The code point of the well-formed UTF-8 character of `n` bytes at `p`.
Uint32 codePoint(const char* p, std::size_t n) {
  auto b = [p](std::size_t i) { return static_cast<Uint32>(static_cast<unsigned char>(p[i])); };
  if (n == 1) return b(0);
  // The mask strips the length bits of the first byte: 0x1F for two bytes, 0x0F for three, 0x07
  // for four. For C3 A9, 0xC3 leaves 3, and 3 shifted by six joined with 0x29 gives 0xE9.
  Uint32 cp = b(0) & (0x7Fu >> n);
  for (std::size_t i = 1; i < n; ++i) cp = (cp << 6) | (b(i) & 0x3Fu);
  return cp;
}

// A text object is one line: a line break or a tab in it stands as a space, not as the face's
// box for a character it cannot draw.
std::string asOneLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  return text;
}

}  // namespace

std::vector<Fonts::Run> Fonts::runs(const TextStyle& style, TTF_Font* main, const std::string& text,
                                    bool* awaitsFace) {
  std::vector<Run> out;
  for (std::size_t at = 0; at < text.size();) {
    // At least one byte is taken each time, so the loop ends whatever length is reported, and the
    // bytes decoded stay within the text.
    std::size_t n = std::max<std::size_t>(1, utf8CharLength(text, at));
    Uint32 cp = codePoint(text.data() + at, std::min(n, text.size() - at));
    TTF_Font* use = main;
    // Only characters past ASCII are looked up: the main face has every one below.
    if (cp >= 0x80 && !TTF_GlyphIsProvided32(main, cp)) {
      TTF_Font* symbols = symbolFaceFor(style, cp);
      if (symbols && TTF_GlyphIsProvided32(symbols, cp)) use = symbols;
      // Read after the lookup, which may itself have moved the state to Coming. The flag is only
      // ever raised here; the caller clears it.
      if (!symbols && awaitsFace && symbols_ == Symbols::Coming) *awaitsFace = true;
    }
    // Neighbours on the same face join one run: an emoji between two letters gives three runs if
    // the symbol face has it, otherwise one run with a box.
    if (out.empty() || out.back().face != use) out.push_back({use, ""});
    out.back().text.append(text, at, n);
    at += n;
  }
  return out;
}

TextMetrics Fonts::measure(const TextStyle& style, const std::string& text) {
  TTF_Font* font = face(style);
  if (!font) return estimateText(style, text);
  int total = 0;
  for (const Run& run : runs(style, font, asOneLine(text))) {
    int w = 0, h = 0;
    // One run that cannot be measured discards the sum, and the whole text is estimated instead.
    if (TTF_SizeUTF8(run.face, run.text.c_str(), &w, &h) != 0) return estimateText(style, text);
    total += w;
  }
  // The height is the main face's even when symbols are present, matching the height of the
  // picture that renderRuns makes.
  return {static_cast<double>(total), static_cast<double>(TTF_FontHeight(font))};
}

SDL_Surface* Fonts::render(const TextStyle& style, const std::string& text, bool* awaitsFace) {
  if (awaitsFace) *awaitsFace = false;
  if (text.empty()) return nullptr;  // SDL_ttf gives no surface for an empty text
  TTF_Font* font = face(style);
  if (!font) return nullptr;
  auto parts = runs(style, font, asOneLine(text), awaitsFace);
  // A text wholly in the symbol face is one run too, but goes through renderRuns to get the main
  // face's height and baseline.
  if (parts.size() == 1 && parts[0].face == font)
    return TTF_RenderUTF8_Blended(font, parts[0].text.c_str(), SDL_Color{255, 255, 255, 255});
  return renderRuns(font, parts);
}

SDL_Surface* Fonts::renderRuns(TTF_Font* main, const std::vector<Run>& parts) {
  std::vector<SDL_Surface*> drawn;
  int width = 0;
  for (const Run& run : parts) {
    SDL_Surface* s = TTF_RenderUTF8_Blended(run.face, run.text.c_str(), {255, 255, 255, 255});
    // A run that failed to draw is kept as null, so that drawn[i] still belongs to parts[i] below;
    // it takes no width.
    drawn.push_back(s);
    if (s) width += s->w;
  }
  SDL_Surface* out = width > 0 ? SDL_CreateRGBSurfaceWithFormat(0, width, TTF_FontHeight(main), 32,
                                                                SDL_PIXELFORMAT_ARGB8888)
                               : nullptr;
  int x = 0;
  // Runs even when there is no output surface, because the pieces must be freed either way.
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    SDL_Surface* s = drawn[i];
    if (!s) continue;
    if (out) {
      // Copied, not blended: the runs never overlap, and blending onto the clear picture
      // would darken their edges. Each run sits on the main face's baseline.
      SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
      // With ascents of 15 for the main face and 18 for the run, y is -3 and the blit clips the
      // run's top three rows. The blit may rewrite this rectangle, so the pen position is kept
      // apart in x.
      SDL_Rect at{x, TTF_FontAscent(main) - TTF_FontAscent(parts[i].face), s->w, s->h};
      SDL_BlitSurface(s, nullptr, out, &at);
    }
    x += s->w;
    SDL_FreeSurface(s);
  }
  return out;
}

}  // namespace kiln
