/*
 * Tells PNG from JPEG by the leading bytes, not by the file name, and reads the pixel size from
 * the header: at fixed offsets for PNG, by walking the segments for JPEG. The stricter check
 * builds on that probe and turns down large sizes before it pays for a full decode. A failure
 * returns nothing and puts the reason in the error string if the caller passed one.
 */
#include "kiln/display/image_probe.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

#include "kiln/display/image_decode.h"

namespace kiln {
namespace {

std::uint32_t be32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         p[3];
}
int be16(const unsigned char* p) {
  return (p[0] << 8) | p[1];
}

std::optional<IntSize> fail(std::string* error, const char* why) {
  if (error) *error = why;
  return std::nullopt;
}

// IHDR follows the 8-byte signature and a 4-byte length, so its type is at 12, the width at 16 and
// the height at 20. The cap of 65536 a side keeps both casts to int in range.
std::optional<IntSize> probePng(const std::vector<unsigned char>& b, std::string* error) {
  if (b.size() < 24 || std::memcmp(&b[12], "IHDR", 4) != 0)
    return fail(error, "a PNG file without its header");
  std::uint32_t w = be32(&b[16]), h = be32(&b[20]);
  if (w == 0 || h == 0 || w > 1u << 16 || h > 1u << 16) return fail(error, "a PNG of no size");
  return IntSize{static_cast<int>(w), static_cast<int>(h)};
}

std::optional<IntSize> probeJpeg(std::ifstream& in, std::string* error) {
  in.seekg(2);
  unsigned char seg[4];
  while (in.read(reinterpret_cast<char*>(seg), 4)) {
    if (seg[0] != 0xFF) return fail(error, "a JPEG file with a broken marker");
    int marker = seg[1];
    if (marker == 0xFF) {  // fill byte: step one back and read the marker again
      in.seekg(-3, std::ios::cur);
      continue;
    }
    int length = be16(&seg[2]);
    // Start-of-frame markers carry the size; C4, C8 and CC fall in the same range but are not
    // frame headers.
    bool sof =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (sof) {
      unsigned char f[5];
      if (!in.read(reinterpret_cast<char*>(f), 5)) break;
      // f[0] is the sample precision, and the height is stored before the width.
      int h = be16(&f[1]), w = be16(&f[3]);
      if (w == 0 || h == 0) return fail(error, "a JPEG of no size");
      return IntSize{w, h};
    }
    if (length < 2) return fail(error, "a JPEG file with a broken segment");
    // The length counts its own two bytes, already read: a length of 16 leaves 14 to skip.
    in.seekg(length - 2, std::ios::cur);
  }
  return fail(error, "a JPEG file without a frame header");
}

}  // namespace

std::optional<IntSize> probeImageSize(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(error, "no such file");
  std::vector<unsigned char> head(24);
  in.read(reinterpret_cast<char*>(head.data()), 24);
  head.resize(static_cast<std::size_t>(in.gcount()));
  static const unsigned char pngSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (head.size() >= 8 && std::memcmp(head.data(), pngSig, 8) == 0) return probePng(head, error);
  if (head.size() >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) {
    // A file shorter than 24 bytes leaves the stream in a failed state, and the seek in probeJpeg
    // would then do nothing.
    in.clear();
    return probeJpeg(in, error);
  }
  return fail(error, "not a PNG or JPEG file");
}

std::optional<IntSize> checkImageFile(const std::string& path, std::string* error, int maxSide) {
  std::optional<IntSize> size = probeImageSize(path, error);
  if (!size) return std::nullopt;
  if (size->w > maxSide || size->h > maxSide) {
    if (error)
      *error = "a picture of " + std::to_string(size->w) + "x" + std::to_string(size->h) +
               " pixels, larger than " + std::to_string(maxSide) + "x" + std::to_string(maxSide);
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  // The probe has accepted the file as one of the two formats, so its first byte is enough to pick
  // the decoder.
  const bool png = in.get() == 0x89;
  in.close();
  if (!(png ? decodesPng(path, error) : decodesJpeg(path, error))) return std::nullopt;
  return size;
}

}  // namespace kiln
