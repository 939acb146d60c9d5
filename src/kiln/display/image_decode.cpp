#include "kiln/display/image_decode.h"

// libpng and libjpeg report errors by longjmp: the functions that call them hold no C++ object,
// so the jump skips no destructor.
#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "kiln/platform/files.h"

namespace kiln {
namespace {

struct Failure {
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX > 256 ? JMSG_LENGTH_MAX : 256];
};

void keep(Failure* failure, const char* message) {
  std::snprintf(failure->message, sizeof failure->message, "%s", message ? message : "");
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
  png_structp png = nullptr;
  png_infop info = nullptr;
  png_bytep row = nullptr;  // malloc'ed; the caller frees it
  Failure failure{};
};

// libpng's reads, from the file's bytes in memory; a file that ends early fails as it would.
void pngRead(png_structp png, png_bytep out, png_size_t n) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  if (job->bytes->size() - job->at < n) png_error(png, "Read Error");
  std::memcpy(out, job->bytes->data() + job->at, n);
  job->at += n;
}

bool runPng(PngJob* job) {
  if (setjmp(job->failure.jump)) return false;
  png_set_read_fn(job->png, job, pngRead);
  png_read_info(job->png, job->info);
  const int passes = png_set_interlace_handling(job->png);
  png_read_update_info(job->png, job->info);
  const png_uint_32 height = png_get_image_height(job->png, job->info);
  job->row = static_cast<png_bytep>(std::malloc(png_get_rowbytes(job->png, job->info)));
  if (!job->row) png_error(job->png, "out of memory");
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(job->png, job->row, nullptr);
  png_read_end(job->png, nullptr);
  return true;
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
// libjpeg carries on past corrupt data with a warning and draws grey in its place: such a
// picture is not what was sent, so a warning fails the check too.
void jpegMessage(j_common_ptr info, int level) {
  if (level < 0) jpegExit(info);
}

struct JpegJob {
  const std::string* bytes = nullptr;  // the whole file
  jpeg_decompress_struct info{};
  JpegFailure failure{};
  JSAMPROW row = nullptr;  // malloc'ed; the caller frees it
};

bool runJpeg(JpegJob* job) {
  if (setjmp(job->failure.failure.jump)) return false;
  jpeg_create_decompress(&job->info);
  jpeg_mem_src(&job->info, reinterpret_cast<const unsigned char*>(job->bytes->data()),
               static_cast<unsigned long>(job->bytes->size()));
  jpeg_read_header(&job->info, TRUE);
  jpeg_start_decompress(&job->info);
  job->row = static_cast<JSAMPROW>(
      std::malloc(static_cast<std::size_t>(job->info.output_width) * job->info.output_components));
  if (!job->row) {
    keep(&job->failure.failure, "out of memory");
    return false;
  }
  while (job->info.output_scanline < job->info.output_height)
    jpeg_read_scanlines(&job->info, &job->row, 1);
  jpeg_finish_decompress(&job->info);
  return true;
}

bool failed(std::string* error, const char* what, const std::string& why) {
  if (error) *error = std::string(what) + ": " + why;
  return false;
}

// The whole file, read through kiln's files: a picture from outside is no larger than a
// download may be.
std::optional<std::string> readPicture(const std::string& path, const char* what,
                                       std::string* error) {
  FileRead read = readFile(path, kMaxPictureFileBytes);
  if (!read.text) failed(error, what, read.reason);
  return std::move(read.text);
}

}  // namespace

bool decodesPng(const std::string& path, std::string* error) {
  std::optional<std::string> bytes = readPicture(path, "a PNG file that cannot be read", error);
  if (!bytes) return false;
  PngJob job;
  job.bytes = &*bytes;
  job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job.failure, pngError, pngWarning);
  if (job.png) job.info = png_create_info_struct(job.png);
  bool ok = job.png && job.info && runPng(&job);
  if (!job.png || !job.info) keep(&job.failure, "out of memory");
  png_destroy_read_struct(job.png ? &job.png : nullptr, job.info ? &job.info : nullptr, nullptr);
  std::free(job.row);
  return ok || failed(error, "a PNG file that does not decode", job.failure.message);
}

bool decodesJpeg(const std::string& path, std::string* error) {
  std::optional<std::string> bytes = readPicture(path, "a JPEG file that cannot be read", error);
  if (!bytes) return false;
  JpegJob job;
  job.bytes = &*bytes;
  job.info.err = jpeg_std_error(&job.failure.manager);
  job.failure.manager.error_exit = jpegExit;
  job.failure.manager.emit_message = jpegMessage;
  bool ok = runJpeg(&job);
  jpeg_destroy_decompress(&job.info);  // safe also when it was never made: `mem` is null
  std::free(job.row);
  return ok || failed(error, "a JPEG file that does not decode", job.failure.failure.message);
}

}  // namespace kiln
