#include "kiln/backend/sdl/picture_decode.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "kiln/platform/files.h"

#if !defined(__EMSCRIPTEN__)
// libpng and libjpeg report errors by longjmp: the functions that call them hold no C++ object,
// so the jump skips no destructor.
#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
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
DecodedPicture decodePictureTexture(SDL_Renderer*, const std::string&, double, std::string*) {
  return {};
}

#else

namespace {

// Rows decoded before they go to the texture: a few kilobytes, whatever the picture.
constexpr int kRowsAtOnce = 16;

struct Failure {
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX > 256 ? JMSG_LENGTH_MAX : 256];
  bool unsupported = false;  // a kind of file left to SDL_image
};

void keep(Failure* failure, const char* message) {
  std::snprintf(failure->message, sizeof failure->message, "%s", message ? message : "");
}

// Sends `count` rows of `pixels` from `first` to the texture.
bool upload(SDL_Texture* texture, int w, int first, int count, const void* pixels) {
  const SDL_Rect rows{0, first, w, count};
  return SDL_UpdateTexture(texture, &rows, pixels, w * 4) == 0;
}

// ---- PNG

void pngError(png_structp png, png_const_charp message) {
  auto* failure = static_cast<Failure*>(png_get_error_ptr(png));
  keep(failure, message);
  std::longjmp(failure->jump, 1);
}
void pngWarning(png_structp, png_const_charp) {}  // ancillary trouble: the picture still draws

struct PngJob {
  const std::string* bytes = nullptr;  // the whole file
  std::size_t at = 0;                  // how far libpng has read
  SDL_Renderer* renderer = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  unsigned char* rows = nullptr;  // malloc'ed; the caller frees it
  DecodedPicture out;
  Failure failure{};
};

void pngRead(png_structp png, png_bytep out, png_size_t n) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  if (job->bytes->size() - job->at < n) png_error(png, "Read Error");
  std::memcpy(out, job->bytes->data() + job->at, n);
  job->at += n;
}

bool runPng(PngJob* job) {
  if (setjmp(job->failure.jump)) return false;
  png_structp png = job->png;
  png_set_read_fn(png, job, pngRead);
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
  const int w = static_cast<int>(png_get_image_width(png, job->info));
  const int h = static_cast<int>(png_get_image_height(png, job->info));
  if (png_get_rowbytes(png, job->info) != static_cast<std::size_t>(w) * 4)
    png_error(png, "unexpected row size");
  job->out.texture =
      SDL_CreateTexture(job->renderer, alpha ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGB888,
                        SDL_TEXTUREACCESS_STATIC, w, h);
  if (!job->out.texture) png_error(png, SDL_GetError());
  job->out.size = {w, h};
  job->rows =
      static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(w) * 4 * kRowsAtOnce));
  if (!job->rows) png_error(png, "out of memory");
  for (int first = 0; first < h; first += kRowsAtOnce) {
    const int count = h - first < kRowsAtOnce ? h - first : kRowsAtOnce;
    for (int i = 0; i < count; ++i)
      png_read_row(png, job->rows + static_cast<std::size_t>(i) * w * 4, nullptr);
    if (!upload(job->out.texture, w, first, count, job->rows)) png_error(png, SDL_GetError());
  }
  png_read_end(png, nullptr);
  return true;
}

DecodedPicture decodePng(SDL_Renderer* renderer, const std::string& bytes, std::string* error) {
  PngJob job;
  job.bytes = &bytes;
  job.renderer = renderer;
  job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job.failure, pngError, pngWarning);
  if (job.png) job.info = png_create_info_struct(job.png);
  const bool ok = job.png && job.info && runPng(&job);
  if (!job.png || !job.info) keep(&job.failure, "out of memory");
  png_destroy_read_struct(job.png ? &job.png : nullptr, job.info ? &job.info : nullptr, nullptr);
  std::free(job.rows);
  if (ok) return job.out;
  if (job.out.texture) SDL_DestroyTexture(job.out.texture);
  if (!job.failure.unsupported && error)
    *error = std::string("a PNG file that does not decode: ") + job.failure.message;
  return {};
}

// ---- JPEG

struct JpegFailure {
  jpeg_error_mgr manager;  // first: libjpeg hands back a pointer to it
  Failure failure;
};

void jpegExit(j_common_ptr info) {
  auto* failure = reinterpret_cast<JpegFailure*>(info->err);
  char message[JMSG_LENGTH_MAX];
  info->err->format_message(info, message);
  keep(&failure->failure, message);
  std::longjmp(failure->failure.jump, 1);
}
// Corrupt data is drawn as libjpeg makes it (grey where it is lost), as SDL_image draws it,
// without a line on standard error.
void jpegQuiet(j_common_ptr) {}

struct JpegJob {
  const std::string* bytes = nullptr;  // the whole file
  SDL_Renderer* renderer = nullptr;
  double shrink = 1;
  jpeg_decompress_struct info{};
  JpegFailure failure{};
  unsigned char* rows = nullptr;  // malloc'ed; the caller frees it
  DecodedPicture out;
};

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
  info->out_color_space = JCS_EXT_BGRX;  // RGB888 in memory
  info->scale_num = static_cast<unsigned>(jpegEighths(job->shrink));
  info->scale_denom = 8;
  const JDIMENSION fileW = info->image_width;
  jpeg_start_decompress(info);
  const int w = static_cast<int>(info->output_width);
  const int h = static_cast<int>(info->output_height);
  job->out.reduced = info->output_width < fileW;
  job->out.texture =
      SDL_CreateTexture(job->renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STATIC, w, h);
  if (!job->out.texture) {
    keep(&job->failure.failure, SDL_GetError());
    return false;
  }
  job->out.size = {w, h};
  const std::size_t pitch = static_cast<std::size_t>(w) * 4;
  job->rows = static_cast<unsigned char*>(std::malloc(pitch * kRowsAtOnce));
  if (!job->rows) {
    keep(&job->failure.failure, "out of memory");
    return false;
  }
  JSAMPROW pointers[kRowsAtOnce];
  for (int i = 0; i < kRowsAtOnce; ++i) pointers[i] = job->rows + pitch * i;
  while (info->output_scanline < info->output_height) {
    const int first = static_cast<int>(info->output_scanline);
    int count = 0;
    while (count < kRowsAtOnce && info->output_scanline < info->output_height)
      count += static_cast<int>(jpeg_read_scanlines(info, pointers + count,
                                                    static_cast<JDIMENSION>(kRowsAtOnce - count)));
    if (!upload(job->out.texture, w, first, count, job->rows)) {
      keep(&job->failure.failure, SDL_GetError());
      return false;
    }
  }
  jpeg_finish_decompress(info);
  return true;
}

DecodedPicture decodeJpeg(SDL_Renderer* renderer, const std::string& bytes, double shrink,
                          std::string* error) {
  JpegJob job;
  job.bytes = &bytes;
  job.renderer = renderer;
  job.shrink = shrink;
  job.info.err = jpeg_std_error(&job.failure.manager);
  job.failure.manager.error_exit = jpegExit;
  job.failure.manager.output_message = jpegQuiet;
  const bool ok = runJpeg(&job);
  jpeg_destroy_decompress(&job.info);  // safe also when it was never made: `mem` is null
  std::free(job.rows);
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
                                    std::string* error) {
  FileRead read = readFile(path, kMaxDecodedFileBytes);
  if (!read.text) {
    if (error) *error = read.reason;
    return {};
  }
  const std::string& bytes = *read.text;
  if (startsWith(bytes, "\x89PNG\r\n\x1a\n", 8)) return decodePng(renderer, bytes, error);
  if (startsWith(bytes, "\xff\xd8\xff", 3)) return decodeJpeg(renderer, bytes, shrink, error);
  return {};
}

#endif

}  // namespace kiln
