#include "kiln/backend/sdl/picture_decode.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "kiln/platform/files.h"

#if !defined(__EMSCRIPTEN__)
#include "kiln/display/codec_failure.h"
#endif

namespace kiln {

int jpegEighths(double shrink) {
  // A shrink a rounding away from an eighth (0.7500001 from 2.25 / 3) wants that eighth.
  constexpr double kSlack = 1e-6;
  if (!(shrink < 1)) return 8;
  const int eighths = static_cast<int>(std::ceil(shrink * 8 - kSlack));
  return eighths < 1 ? 1 : eighths;
}

#if defined(__EMSCRIPTEN__)

// In a browser SDL_image decodes (the page has no libpng or libjpeg of its own).
DecodedPicture decodePictureTexture(SDL_Renderer*, const std::string&, double, std::string*,
                                    IntSize) {
  return {};
}

#else

namespace {

// Rows made before they go to the texture: a few kilobytes, whatever the picture.
constexpr int kRowsAtOnce = 16;

// Whether a size was asked for, and the file has the pixels for it: a picture is never made
// larger than its file (the renderer stretches it).
bool fits(IntSize size, IntSize file) {
  return size.w > 0 && size.h > 0 && size.w <= file.w && size.h <= file.h;
}

// Whether to decode at `size`: it fits, and it is not smaller than `shrink` of the file (a
// pixel of rounding aside). A picture first drawn smaller than the screen's pixels is popping
// in: grown from so few pixels it would blur until it settles.
bool wanted(IntSize size, IntSize file, double shrink) {
  return fits(size, file) && size.w + 1 >= file.w * shrink && size.h + 1 >= file.h * shrink;
}

// ---- Rows into the texture

// p and q mixed, q weighing f of 256, in each of the four bytes.
inline Uint32 mix(Uint32 p, Uint32 q, Uint32 f) {
  const Uint32 rb = (((p & 0xFF00FFu) * (256 - f) + (q & 0xFF00FFu) * f) >> 8) & 0xFF00FFu;
  const Uint32 ag = (((p >> 8) & 0xFF00FFu) * (256 - f) + ((q >> 8) & 0xFF00FFu) * f) & 0xFF00FF00u;
  return rb | ag;
}

// Where output pixel i of n samples a line of `from` pixels: the first of two neighbours and
// the second's weight of 256, centres aligned (as a linear stretch samples).
void sampling(int n, int from, int i, int* first, Uint32* weight) {
  const double at = (i + 0.5) * from / n - 0.5;
  if (at <= 0) {
    *first = 0, *weight = 0;
  } else if (at >= from - 1) {
    *first = from - 1, *weight = 0;
  } else {
    *first = static_cast<int>(at);
    *weight = static_cast<Uint32>((at - *first) * 256 + 0.5);
  }
}

// The decoded rows of a picture (srcW x srcH, 32 bits a pixel), resampled to the texture's
// size (w x h) as they come and sent to it kRowsAtOnce at a time. Its buffers are malloc'ed
// (rowsFree() frees them): it lives in a job that libpng or libjpeg may jump out of.
struct RowSink {
  SDL_Texture* texture = nullptr;
  int srcW = 0, srcH = 0, w = 0, h = 0;
  Uint32* chunk = nullptr;  // kRowsAtOnce output rows
  Uint32* near = nullptr;   // the last two source rows, resampled across: 2 x w
  int* firstX = nullptr;    // per output column
  Uint32* weightX = nullptr;
  int received = 0;  // source rows
  int made = 0;      // output rows
  int inChunk = 0;
};

void rowsFree(RowSink* sink) {
  std::free(sink->chunk);
  std::free(sink->near);
  std::free(sink->firstX);
  std::free(sink->weightX);
}

// False when out of memory.
bool rowsStart(RowSink* sink, SDL_Texture* texture, int srcW, int srcH, int w, int h) {
  *sink = RowSink{texture, srcW, srcH, w, h};
  const std::size_t row = static_cast<std::size_t>(w) * sizeof(Uint32);
  sink->chunk = static_cast<Uint32*>(std::malloc(row * kRowsAtOnce));
  if (srcW == w && srcH == h) return sink->chunk;
  sink->near = static_cast<Uint32*>(std::malloc(row * 2));
  sink->firstX = static_cast<int*>(std::malloc(static_cast<std::size_t>(w) * sizeof(int)));
  sink->weightX = static_cast<Uint32*>(std::malloc(static_cast<std::size_t>(w) * sizeof(Uint32)));
  if (!sink->chunk || !sink->near || !sink->firstX || !sink->weightX) return false;
  for (int x = 0; x < w; ++x) sampling(w, srcW, x, &sink->firstX[x], &sink->weightX[x]);
  return true;
}

bool rowsFlush(RowSink* sink) {
  if (sink->inChunk == 0) return true;
  const SDL_Rect rows{0, sink->made - sink->inChunk, sink->w, sink->inChunk};
  const bool sent = SDL_UpdateTexture(sink->texture, &rows, sink->chunk,
                                      sink->w * static_cast<int>(sizeof(Uint32))) == 0;
  sink->inChunk = 0;
  return sent;
}

Uint32* rowsNext(RowSink* sink) {
  return sink->chunk + static_cast<std::size_t>(sink->inChunk) * sink->w;
}

bool rowsMade(RowSink* sink) {
  ++sink->made;
  return ++sink->inChunk < kRowsAtOnce || rowsFlush(sink);
}

// Takes the next source row; false when the texture would not take the rows.
bool rowsPush(RowSink* sink, const Uint32* source) {
  const int y = sink->received++;
  if (!sink->near) {
    std::memcpy(rowsNext(sink), source, static_cast<std::size_t>(sink->w) * sizeof(Uint32));
    return rowsMade(sink);
  }
  Uint32* across = sink->near + static_cast<std::size_t>(y & 1) * sink->w;
  for (int x = 0; x < sink->w; ++x) {
    const int first = sink->firstX[x];
    const int second = first + 1 < sink->srcW ? first + 1 : first;
    across[x] = mix(source[first], source[second], sink->weightX[x]);
  }
  // Each output row whose two source rows are both in: the last two received.
  while (sink->made < sink->h) {
    int first = 0;
    Uint32 weight = 0;
    sampling(sink->h, sink->srcH, sink->made, &first, &weight);
    const int second = first + 1 < sink->srcH ? first + 1 : first;
    if (second > y) break;
    const Uint32* a = sink->near + static_cast<std::size_t>(first & 1) * sink->w;
    const Uint32* b = sink->near + static_cast<std::size_t>(second & 1) * sink->w;
    Uint32* out = rowsNext(sink);
    for (int x = 0; x < sink->w; ++x) out[x] = mix(a[x], b[x], weight);
    if (!rowsMade(sink)) return false;
  }
  return true;
}

// After the last source row: false when rows are missing or the texture would not take them.
bool rowsEnd(RowSink* sink) {
  return rowsFlush(sink) && sink->made == sink->h;
}

// ---- PNG

struct PngJob {
  PngSource source;  // the whole file
  SDL_Renderer* renderer = nullptr;
  double shrink = 0;  // the least share of the file's size `size` may be
  IntSize size;       // wanted; empty: the file's
  png_structp png = nullptr;
  png_infop info = nullptr;
  Uint32* row = nullptr;  // malloc'ed; the caller frees it and the sink's
  RowSink sink;
  DecodedPicture out;
  CodecFailure failure{};
};

bool runPng(PngJob* job) {
  if (setjmp(job->failure.jump)) return false;
  png_structp png = job->png;
  png_set_read_fn(png, &job->source, pngReadSource);
  png_read_info(png, job->info);
  // Its passes would each need the whole picture at hand.
  if (png_get_interlace_type(png, job->info) != PNG_INTERLACE_NONE) {
    job->failure.unsupported = true;
    return false;
  }
  const int type = png_get_color_type(png, job->info);
  const bool alpha = (type & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, job->info, PNG_INFO_tRNS);
  // Any PNG as 8-bit blue, green, red and alpha (or filler): ARGB8888 (RGB888) in memory.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_read_update_info(png, job->info);
  const int fileW = static_cast<int>(png_get_image_width(png, job->info));
  const int fileH = static_cast<int>(png_get_image_height(png, job->info));
  if (png_get_rowbytes(png, job->info) != static_cast<std::size_t>(fileW) * 4)
    png_error(png, "unexpected row size");
  job->out.file = {fileW, fileH};
  job->out.size = wanted(job->size, job->out.file, job->shrink) ? job->size : job->out.file;
  job->out.reduced = job->out.size.w != fileW || job->out.size.h != fileH;
  job->out.texture =
      SDL_CreateTexture(job->renderer, alpha ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGB888,
                        SDL_TEXTUREACCESS_STATIC, job->out.size.w, job->out.size.h);
  if (!job->out.texture) png_error(png, SDL_GetError());
  job->row = static_cast<Uint32*>(std::malloc(static_cast<std::size_t>(fileW) * 4));
  if (!job->row ||
      !rowsStart(&job->sink, job->out.texture, fileW, fileH, job->out.size.w, job->out.size.h))
    png_error(png, "out of memory");
  for (int y = 0; y < fileH; ++y) {
    png_read_row(png, reinterpret_cast<png_bytep>(job->row), nullptr);
    if (!rowsPush(&job->sink, job->row)) png_error(png, SDL_GetError());
  }
  if (!rowsEnd(&job->sink)) png_error(png, SDL_GetError());
  png_read_end(png, nullptr);
  return true;
}

DecodedPicture decodePng(SDL_Renderer* renderer, const std::string& bytes, double shrink,
                         IntSize size, std::string* error) {
  PngJob job;
  job.source.bytes = &bytes;
  job.renderer = renderer;
  job.shrink = shrink;
  job.size = size;
  job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job.failure, pngFail, pngIgnoreWarning);
  if (job.png) job.info = png_create_info_struct(job.png);
  const bool ok = job.png && job.info && runPng(&job);
  if (!job.png || !job.info) keepFailure(&job.failure, "out of memory");
  png_destroy_read_struct(job.png ? &job.png : nullptr, job.info ? &job.info : nullptr, nullptr);
  std::free(job.row);
  rowsFree(&job.sink);
  if (ok) return job.out;
  if (job.out.texture) SDL_DestroyTexture(job.out.texture);
  if (!job.failure.unsupported && error)
    *error = std::string("a PNG file that does not decode: ") + job.failure.message;
  return {};
}

// ---- JPEG

// Corrupt data is drawn as libjpeg makes it (grey where it is lost), as SDL_image draws it,
// without a line on standard error.
void jpegQuiet(j_common_ptr) {}

struct JpegJob {
  const std::string* bytes = nullptr;  // the whole file
  SDL_Renderer* renderer = nullptr;
  double shrink = 1;
  IntSize size;  // wanted; empty: `shrink` of the file's
  jpeg_decompress_struct info{};
  JpegFailure failure{};
  Uint32* row = nullptr;  // malloc'ed; the caller frees it and the sink's
  RowSink sink;
  DecodedPicture out;
};

// The eighths to decode at: for a size of its own, the eighth that is that size where one is,
// else all of it (resampled as the renderer would stretch it).
unsigned eighthsFor(const JpegJob& job, int fileW, int fileH) {
  if (job.size.w > 0 && job.size.h > 0 && !fits(job.size, {fileW, fileH})) return 8;
  if (!wanted(job.size, {fileW, fileH}, job.shrink))
    return static_cast<unsigned>(jpegEighths(job.shrink));
  for (int n = 1; n < 8; ++n)
    if ((fileW * n + 7) / 8 == job.size.w && (fileH * n + 7) / 8 == job.size.h)
      return static_cast<unsigned>(n);
  return 8;
}

bool runJpeg(JpegJob* job) {
  if (setjmp(job->failure.failure.jump)) return false;
  jpeg_decompress_struct* info = &job->info;
  jpeg_create_decompress(info);
  jpeg_mem_src(info, reinterpret_cast<const unsigned char*>(job->bytes->data()),
               static_cast<unsigned long>(job->bytes->size()));
  jpeg_read_header(info, TRUE);
  if (info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK) {
    job->failure.failure.unsupported = true;
    return false;
  }
  const int fileW = static_cast<int>(info->image_width);
  const int fileH = static_cast<int>(info->image_height);
  info->out_color_space = JCS_EXT_BGRX;  // RGB888 in memory
  info->scale_num = eighthsFor(*job, fileW, fileH);
  info->scale_denom = 8;
  jpeg_start_decompress(info);
  const int decodedW = static_cast<int>(info->output_width);
  const int decodedH = static_cast<int>(info->output_height);
  job->out.file = {fileW, fileH};
  job->out.size =
      wanted(job->size, job->out.file, job->shrink) ? job->size : IntSize{decodedW, decodedH};
  job->out.reduced = job->out.size.w != fileW || job->out.size.h != fileH;
  job->out.texture = SDL_CreateTexture(job->renderer, SDL_PIXELFORMAT_RGB888,
                                       SDL_TEXTUREACCESS_STATIC, job->out.size.w, job->out.size.h);
  if (!job->out.texture) {
    keepFailure(&job->failure.failure, SDL_GetError());
    return false;
  }
  job->row = static_cast<Uint32*>(std::malloc(static_cast<std::size_t>(decodedW) * 4));
  if (!job->row || !rowsStart(&job->sink, job->out.texture, decodedW, decodedH, job->out.size.w,
                              job->out.size.h)) {
    keepFailure(&job->failure.failure, "out of memory");
    return false;
  }
  JSAMPROW row = reinterpret_cast<JSAMPROW>(job->row);
  while (info->output_scanline < info->output_height) {
    // From memory the whole file is at hand: each call gives its row.
    if (jpeg_read_scanlines(info, &row, 1) != 1) continue;
    if (!rowsPush(&job->sink, job->row)) {
      keepFailure(&job->failure.failure, SDL_GetError());
      return false;
    }
  }
  if (!rowsEnd(&job->sink)) {
    keepFailure(&job->failure.failure, SDL_GetError());
    return false;
  }
  jpeg_finish_decompress(info);
  return true;
}

DecodedPicture decodeJpeg(SDL_Renderer* renderer, const std::string& bytes, double shrink,
                          IntSize size, std::string* error) {
  JpegJob job;
  job.bytes = &bytes;
  job.renderer = renderer;
  job.shrink = shrink;
  job.size = size;
  job.info.err = jpeg_std_error(&job.failure.manager);
  job.failure.manager.error_exit = jpegFail;
  job.failure.manager.output_message = jpegQuiet;
  const bool ok = runJpeg(&job);
  jpeg_destroy_decompress(&job.info);  // safe also when it was never made: `mem` is null
  std::free(job.row);
  rowsFree(&job.sink);
  if (ok) return job.out;
  if (job.out.texture) SDL_DestroyTexture(job.out.texture);
  if (!job.failure.failure.unsupported && error)
    *error = std::string("a JPEG file that does not decode: ") + job.failure.failure.message;
  return {};
}

bool startsWith(const std::string& bytes, const char* magic, std::size_t n) {
  return bytes.size() >= n && std::memcmp(bytes.data(), magic, n) == 0;
}

}  // namespace

DecodedPicture decodePictureTexture(SDL_Renderer* renderer, const std::string& path, double shrink,
                                    std::string* error, IntSize size) {
  FileRead read = readFile(path, kMaxDecodedFileBytes);
  if (!read.text) {
    if (error) *error = read.reason;
    return {};
  }
  const std::string& bytes = *read.text;
  if (startsWith(bytes, "\x89PNG\r\n\x1a\n", 8))
    return decodePng(renderer, bytes, shrink, size, error);
  if (startsWith(bytes, "\xff\xd8\xff", 3)) return decodeJpeg(renderer, bytes, shrink, size, error);
  return {};
}

#endif

}  // namespace kiln
