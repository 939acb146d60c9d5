// What kiln's PNG and JPEG decoders share of libpng's and libjpeg's ways: both report an error
// by longjmp through a handler of the caller's, and both read a file that is already in memory.
// The functions that call them hold no C++ object, so the jump skips no destructor. Desktop
// builds only (a page decodes through SDL_image).
#pragma once

#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

namespace kiln {

// Where a decode jumps to when the library fails, and why it failed.
struct CodecFailure {
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX > 256 ? JMSG_LENGTH_MAX : 256];
  bool unsupported = false;  // a kind of file the decoder leaves to another
};

inline void keepFailure(CodecFailure* failure, const char* message) {
  std::snprintf(failure->message, sizeof failure->message, "%s", message ? message : "");
}

// libpng's error handler, its error pointer a CodecFailure.
inline void pngFail(png_structp png, png_const_charp message) {
  auto* failure = static_cast<CodecFailure*>(png_get_error_ptr(png));
  keepFailure(failure, message);
  std::longjmp(failure->jump, 1);
}
// Ancillary trouble: the picture still draws.
inline void pngIgnoreWarning(png_structp, png_const_charp) {}

// A PNG file's bytes in memory, and how far libpng has read them.
struct PngSource {
  const std::string* bytes = nullptr;
  std::size_t at = 0;
};

// libpng's reads, its io pointer a PngSource; a file that ends early fails as it would.
inline void pngReadSource(png_structp png, png_bytep out, png_size_t n) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (source->bytes->size() - source->at < n) png_error(png, "Read Error");
  std::memcpy(out, source->bytes->data() + source->at, n);
  source->at += n;
}

// libjpeg's error manager with the failure beside it.
struct JpegFailure {
  jpeg_error_mgr manager;  // first: libjpeg hands back a pointer to it
  CodecFailure failure;
};

// libjpeg's error_exit for a JpegFailure's manager.
inline void jpegFail(j_common_ptr info) {
  auto* failure = reinterpret_cast<JpegFailure*>(info->err);
  char message[JMSG_LENGTH_MAX];
  info->err->format_message(info, message);
  keepFailure(&failure->failure, message);
  std::longjmp(failure->failure.jump, 1);
}

}  // namespace kiln
