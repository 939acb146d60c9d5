#include "kiln/platform/web/mp3_frames.h"

#include <array>
#include <string_view>

namespace kiln {
namespace {

struct Frame {
  std::size_t bytes = 0;
  long samples = 0;
  long rate = 0;
  int channels = 0;
};

// kbit/s by [MPEG-1?][layer 1..3][index]; 0 is "free" or invalid, which is not walked.
constexpr std::array<std::array<std::array<int, 15>, 3>, 2> kBitrates{{
    {{{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}},
    {{{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
      {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}}},
}};
constexpr std::array<long, 3> kRates{44100, 48000, 32000};

// The frame whose header starts at `p` (four bytes there), or nothing.
std::optional<Frame> frameAt(const unsigned char* p) {
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return std::nullopt;
  int version = (p[1] >> 3) & 3;  // 0: 2.5, 2: 2, 3: 1
  int layer = 4 - ((p[1] >> 1) & 3);
  int bitrateIndex = p[2] >> 4, rateIndex = (p[2] >> 2) & 3;
  if (version == 1 || layer == 4 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
    return std::nullopt;
  bool mpeg1 = version == 3;
  long rate = kRates[static_cast<std::size_t>(rateIndex)] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
  long bitrate =
      1000L *
      kBitrates[mpeg1][static_cast<std::size_t>(layer - 1)][static_cast<std::size_t>(bitrateIndex)];
  long padding = (p[2] >> 1) & 1;
  Frame f;
  f.rate = rate;
  f.channels = (p[3] >> 6) == 3 ? 1 : 2;
  if (layer == 1) {
    f.samples = 384;
    f.bytes = static_cast<std::size_t>((12 * bitrate / rate + padding) * 4);
  } else {
    f.samples = layer == 3 && !mpeg1 ? 576 : 1152;
    f.bytes = static_cast<std::size_t>(f.samples / 8 * bitrate / rate + padding);
  }
  return f;
}

// What an encoder's header frame (Xing or Info, with LAME's extension) in `frame` says: that
// the frame is no audio, and how many samples of delay and padding the encoder added, which a
// decoder leaves out.
struct EncoderHeader {
  bool present = false;
  long delayAndPadding = 0;
};

EncoderHeader encoderHeaderIn(std::string_view frame) {
  EncoderHeader found;
  std::size_t at = frame.find("Xing");
  if (at == std::string_view::npos) at = frame.find("Info");
  if (at == std::string_view::npos || at > 40 || at + 8 > frame.size()) return found;
  found.present = true;
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(frame[i]); };
  unsigned flags = byte(at + 7);
  // The frame count, byte count, table of contents and quality, each where its flag is set.
  std::size_t lame = at + 8 + (flags & 1 ? 4 : 0) + (flags & 2 ? 4 : 0) + (flags & 4 ? 100 : 0) +
                     (flags & 8 ? 4 : 0);
  if (lame + 24 > frame.size() || frame.substr(lame, 4) != "LAME") return found;
  // Twelve bits of delay, then twelve of padding, 21 bytes into LAME's extension.
  std::size_t d = lame + 21;
  long delay = static_cast<long>(byte(d) << 4 | byte(d + 1) >> 4);
  long padding = static_cast<long>((byte(d + 1) & 0x0F) << 8 | byte(d + 2));
  found.delayAndPadding = delay + padding;
  return found;
}

// Where the audio starts: past an ID3v2 tag, if there is one.
std::size_t pastTag(const std::string& data) {
  if (data.size() < 10 || data.compare(0, 3, "ID3") != 0) return 0;
  auto byte = [&](std::size_t i) { return static_cast<std::size_t>(data[i] & 0x7F); };
  std::size_t size = byte(6) << 21 | byte(7) << 14 | byte(8) << 7 | byte(9);
  bool footer = (static_cast<unsigned char>(data[5]) & 0x10) != 0;
  return 10 + size + (footer ? 10 : 0);
}

}  // namespace

std::optional<SoundInfo> measureMp3Frames(const std::string& data, std::string* error) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  long samples = 0, rate = 0;
  int channels = 0;
  // Until the first frame is found, a header counts only where the next frame's header follows
  // it (or the file ends), so that stray sync bits in junk are not taken for audio; after it,
  // every whole frame of the same rate counts, the last one before a trailing tag included.
  for (std::size_t at = pastTag(data); at + 4 <= data.size();) {
    auto frame = frameAt(bytes + at);
    bool whole = frame && at + frame->bytes <= data.size();
    bool counts = whole && (rate ? frame->rate == rate
                                 : at + frame->bytes + 4 > data.size() ||
                                       frameAt(bytes + at + frame->bytes).has_value());
    if (!counts) {
      ++at;
      continue;
    }
    bool firstFrame = rate == 0;
    rate = frame->rate;
    channels = frame->channels;
    samples += frame->samples;
    if (firstFrame) {
      if (auto header = encoderHeaderIn(std::string_view(data).substr(at, frame->bytes));
          header.present)
        samples -= frame->samples + header.delayAndPadding;
    }
    at += frame->bytes;
  }
  if (rate == 0 || samples <= 0) {
    if (error) *error = rate == 0 ? "not an MP3 file" : "an MP3 file without sound";
    return std::nullopt;
  }
  return SoundInfo{1000.0 * static_cast<double>(samples) / static_cast<double>(rate), rate,
                   channels};
}

}  // namespace kiln
