// MP3 frames walked from their headers, an ID3v2 tag skipped: each frame counts its samples,
// less the encoder's header frame and the delay and padding it names, so the duration is what a
// decoder plays, found without decoding a sample. It needs nothing of
// any platform; the browser build measures its sounds with it, having no mpg123.
#pragma once

#include <optional>
#include <string>

#include "kiln/audio/sound_file.h"

namespace kiln {

// The sound in `data` (a whole file); nothing, with `error`, when no run of frames is in it.
std::optional<SoundInfo> measureMp3Frames(const std::string& data, std::string* error);

}  // namespace kiln
