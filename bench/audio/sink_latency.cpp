// From `play` to the first sample at the sound server's sink, through kiln's mixer: once with the
// device open (a quiet sound keeps it busy) and once after it has rested (closed, no sound for
// longer than its rest time), several times each, with the median and the worst beside the goal.
//
// The sink's monitor is recorded in this process through SDL's capture, with a buffer of 128
// frames, each buffer stamped on the steady clock as it arrives; a sample's time is its buffer's
// stamp less the frames after it. The capture's own delay is counted in, so the figures are upper
// bounds. Run it on a sound server with a null sink (no rewinds, so what the sink plays is what
// the monitor hears):
//   pulseaudio --daemonize --exit-idle-time=-1
//   pactl load-module module-null-sink sink_name=rec norewinds=1 && pactl set-default-sink rec
//   SDL_AUDIODRIVER=pulseaudio build/bench/audio/sink_latency [RUNS]
// SINK_LATENCY_SOURCE names the capture device (default: the first whose name has "Monitor").
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "kiln/audio/device_rest.h"
#include "kiln/backend/sdl/mixer_audio.h"
#include "kiln/core/clock.h"
#include "kiln/core/run_loop.h"
#include "kiln/core/trace.h"

namespace {

constexpr int kRate = 44100;
constexpr int kCaptureFrames = 128;
constexpr int kLeadInFrames = 441;  // the click file's own 10 ms of silence
constexpr double kGoalMs = 20;
constexpr std::int16_t kThreshold = 2000;  // the click is 16000; silence is 0

double steadyMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// A stereo 16-bit WAV: 10 ms of silence, then 100 ms of a 1 kHz square wave at half scale.
bool writeClick(const std::string& path) {
  const int frames = kLeadInFrames + kRate / 10;
  std::vector<std::int16_t> samples;
  for (int i = 0; i < frames; ++i) {
    std::int16_t v = 0;
    if (i >= kLeadInFrames) v = ((i - kLeadInFrames) / 22) % 2 ? -16000 : 16000;
    samples.push_back(v);
    samples.push_back(v);
  }
  auto u32 = [](std::ofstream& out, std::uint32_t v) { out.write(reinterpret_cast<char*>(&v), 4); };
  auto u16 = [](std::ofstream& out, std::uint16_t v) { out.write(reinterpret_cast<char*>(&v), 2); };
  std::ofstream out(path, std::ios::binary);
  const auto bytes = static_cast<std::uint32_t>(samples.size() * 2);
  out.write("RIFF", 4);
  u32(out, 36 + bytes);
  out.write("WAVEfmt ", 8);
  u32(out, 16);
  u16(out, 1);
  u16(out, 2);
  u32(out, kRate);
  u32(out, kRate * 4);
  u16(out, 4);
  u16(out, 16);
  out.write("data", 4);
  u32(out, bytes);
  out.write(reinterpret_cast<const char*>(samples.data()), bytes);
  return static_cast<bool>(out);
}

// What the monitor heard: its samples and, per capture buffer, when it arrived.
struct Recording {
  std::mutex mutex;
  std::vector<std::int16_t> samples;
  std::vector<std::pair<std::size_t, double>> arrivals;  // (samples so far, steady ms)

  static void callback(void* self, Uint8* data, int len) {
    auto* r = static_cast<Recording*>(self);
    double now = steadyMs();
    std::lock_guard lock(r->mutex);
    auto* s = reinterpret_cast<const std::int16_t*>(data);
    r->samples.insert(r->samples.end(), s, s + len / 2);
    r->arrivals.emplace_back(r->samples.size(), now);
  }

  // The steady time of the first sample at or after `from` above the threshold; NaN if none.
  double onsetAfter(std::size_t from, std::size_t* at) {
    std::lock_guard lock(mutex);
    for (std::size_t i = from; i < samples.size(); ++i) {
      if (std::abs(samples[i]) < kThreshold) continue;
      *at = i;
      auto it = std::lower_bound(arrivals.begin(), arrivals.end(), std::make_pair(i + 1, 0.0));
      if (it == arrivals.end()) return NAN;
      return it->second - static_cast<double>(it->first - i) * 1000.0 / kRate;
    }
    return NAN;
  }
  std::size_t size() {
    std::lock_guard lock(mutex);
    return samples.size();
  }
};

SDL_AudioDeviceID openMonitor(Recording& recording, std::string* name) {
  const char* wanted = std::getenv("SINK_LATENCY_SOURCE");
  for (int i = 0; i < SDL_GetNumAudioDevices(1); ++i) {
    std::string n = SDL_GetAudioDeviceName(i, 1);
    if (wanted ? n == wanted : n.find("Monitor") != std::string::npos) {
      *name = n;
      break;
    }
  }
  if (name->empty()) return 0;
  SDL_AudioSpec want{};
  want.freq = kRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kCaptureFrames;
  want.callback = Recording::callback;
  want.userdata = &recording;
  SDL_AudioDeviceID id = SDL_OpenAudioDevice(name->c_str(), 1, &want, nullptr, 0);
  if (id) SDL_PauseAudioDevice(id, 0);
  return id;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? NAN : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string click = "/tmp/sink_latency_click.wav";
  if (!writeClick(click)) {
    std::fprintf(stderr, "sink_latency: cannot write %s\n", click.c_str());
    return 2;
  }
  // SDL lists a sink's monitor among the capture devices only when asked to.
  SDL_SetHint("SDL_AUDIO_INCLUDE_MONITORS", "1");
  kiln::RealClock clock;
  kiln::RunLoop loop(clock);
  kiln::Trace trace(clock);
  std::string error;
  auto audio = kiln::MixerAudio::open(
      loop, trace, [](const std::string& f) { return f; }, nullptr, &error);
  if (!audio) {
    std::fprintf(stderr, "sink_latency: no mixer: %s\n", error.c_str());
    return 2;
  }
  loop.setHooks({.pollInput = [&] { audio->pump(); }, .draw = {}, .waitForInput = {}});
  for (int i = 0; i < 3000 && !audio->settled(); ++i) loop.runFor(10);
  if (audio->driver() == "dummy" || audio->driver().empty()) {
    std::fprintf(stderr, "sink_latency: no sound server (driver \"%s\")\n",
                 audio->driver().c_str());
    return 2;
  }
  SDL_InitSubSystem(SDL_INIT_AUDIO);
  Recording recording;
  std::string source;
  SDL_AudioDeviceID monitor = openMonitor(recording, &source);
  if (!monitor) {
    std::fprintf(stderr, "sink_latency: no monitor to record: %s\n", SDL_GetError());
    return 2;
  }
  auto stream = audio->loadStream(click);
  if (!stream->playable) return 2;

  // One click: played now, found in the recording; the ms from play to its first sample.
  auto once = [&]() {
    std::size_t from = recording.size(), at = 0;
    double played = steadyMs();
    audio->play(stream, {});
    loop.runFor(400);
    double onset = recording.onsetAfter(from, &at);
    return onset - played - kLeadInFrames * 1000.0 / kRate;
  };
  std::vector<double> open, rested;
  for (int i = 0; i < runs; ++i) {
    loop.runFor(kiln::DeviceRest::kRestAfterMs + 500);  // the device rests
    rested.push_back(once());
    open.push_back(once());  // the device is still open from the last click
  }
  SDL_CloseAudioDevice(monitor);
  std::printf("driver %s, recording \"%s\", %d runs each\n", audio->driver().c_str(),
              source.c_str(), runs);
  std::printf("%-36s %10s %10s %8s\n", "play to the first sample at the sink", "median ms",
              "worst ms", "goal");
  bool met = true;
  for (auto [name, figures] : {std::pair{"device open", &open}, {"device rested", &rested}}) {
    double worst = *std::max_element(figures->begin(), figures->end());
    std::printf("%-36s %10.1f %10.1f %8s\n", name, median(*figures), worst, "<= 20");
    met = met && worst <= kGoalMs;
  }
  return met ? 0 : 1;
}
