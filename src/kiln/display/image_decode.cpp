#include "kiln/display/image_decode.h"

#include <cstdlib>
#include <optional>

#include "kiln/display/codec_failure.h"
#include "kiln/platform/files.h"

namespace kiln {
namespace {

// ---- PNG

struct PngJob {
  PngSource source;  // the whole file
  png_structp png = nullptr;
  png_infop info = nullptr;
  png_bytep row = nullptr;  // malloc'ed; the caller frees it
  CodecFailure failure{};
};

bool runPng(PngJob* job) {
  if (setjmp(job->failure.jump)) return false;
  png_set_read_fn(job->png, &job->source, pngReadSource);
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

// libjpeg carries on past corrupt data with a warning and draws grey in its place: such a
// picture is not what was sent, so a warning fails the check too.
void jpegMessage(j_common_ptr info, int level) {
  if (level < 0) jpegFail(info);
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
    keepFailure(&job->failure.failure, "out of memory");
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
  job.source.bytes = &*bytes;
  job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job.failure, pngFail, pngIgnoreWarning);
  if (job.png) job.info = png_create_info_struct(job.png);
  bool ok = job.png && job.info && runPng(&job);
  if (!job.png || !job.info) keepFailure(&job.failure, "out of memory");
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
  job.failure.manager.error_exit = jpegFail;
  job.failure.manager.emit_message = jpegMessage;
  bool ok = runJpeg(&job);
  jpeg_destroy_decompress(&job.info);  // safe also when it was never made: `mem` is null
  std::free(job.row);
  return ok || failed(error, "a JPEG file that does not decode", job.failure.failure.message);
}

}  // namespace kiln
