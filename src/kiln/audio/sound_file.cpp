/*
 * Measures an MP3 file through mpg123: the library is set up once, a handle opens the file and
 * reports its format, then a scan settles the length. A failed open, an unreadable format or an
 * empty length ends the probe with a reason and no value.
 */
#include "kiln/audio/sound_file.h"

#include <mpg123.h>

#include <filesystem>
#include <memory>
#include <mutex>

namespace kiln {
namespace {

bool initLibrary() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
#if MPG123_API_VERSION < 46
    ok = mpg123_init() == MPG123_OK;
#else
    ok = true;
#endif
  });
  return ok;
}

}  // namespace

std::optional<SoundInfo> probeSound(const std::string& path, std::string* error) {
  auto fail = [&](std::string why) -> std::optional<SoundInfo> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return fail("no such file");
  if (!initLibrary()) return fail("the MP3 decoder did not start");
  int err = 0;
  std::unique_ptr<mpg123_handle, void (*)(mpg123_handle*)> h(mpg123_new(nullptr, &err),
                                                             mpg123_delete);
  if (!h) return fail("the MP3 decoder did not start");
  mpg123_param(h.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  if (mpg123_open(h.get(), path.c_str()) != MPG123_OK) return fail("not an MP3 file");
  long rate = 0;
  int channels = 0, encoding = 0;
  if (mpg123_getformat(h.get(), &rate, &channels, &encoding) != MPG123_OK || rate <= 0) {
    mpg123_close(h.get());
    return fail("not an MP3 file");
  }
  // Without a full scan, mpg123_length may only estimate from the file size and bitrate.
  mpg123_scan(h.get());
  off_t samples = mpg123_length(h.get());
  mpg123_close(h.get());
  if (samples <= 0) return fail("an MP3 file without sound");
  // Samples are counted per channel, so 88200 at 44100 Hz give 2000 ms in mono and stereo alike.
  return SoundInfo{1000.0 * static_cast<double>(samples) / static_cast<double>(rate), rate,
                   channels};
}

}  // namespace kiln
