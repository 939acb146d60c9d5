// The headless backend: no window, no sound device, the virtual clock. Images are measured
// (their size read from the file) but not drawn; sounds last as long as their files; an
// address to open is traced, not opened; text input is turned on and off but nothing shows.
#pragma once

#include <memory>

#include "kiln/backend/backend.h"
#include "kiln/backend/headless/headless_audio.h"
#include "kiln/platform/native_platform.h"

namespace kiln {

class HeadlessBackend : public Backend {
 public:
  // `landscape`: the device starts turned (landscapeRight), as the SDL backend's does.
  explicit HeadlessBackend(bool landscape = false) : landscape_(landscape) {}

  std::string name() const override { return "headless"; }
  Clock& clock() override { return clock_; }
  VirtualClock& virtualClock() { return clock_; }
  bool start(Engine& engine, std::string* error) override;
  DisplayServices displayServices(Engine& engine) override;
  Audio& audio() override;
  // The desktop's; on the virtual clock the network reaches only loopback hosts (network.h).
  Platform platform() override { return platform_.services(); }
  bool shot(Engine& engine, const std::string& path, std::string* error) override;
  // Text input is only remembered: there is no keyboard to show.
  void setTextInput(bool on) override { textInput_ = on; }
  bool textInputActive() const { return textInput_; }

 private:
  bool landscape_;
  bool textInput_ = false;
  VirtualClock clock_;
  NativePlatform platform_;
  std::unique_ptr<TimedAudio> audio_;
};

}  // namespace kiln
