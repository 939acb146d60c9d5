/*
 * Keeps two facts per run, the clip speaking and the attached strip, and brings them together in
 * refresh. Clip notices, a strip being attached and the switch each change one input and then call
 * refresh, which touches the strip only when its text differs from the wanted one. The strip is
 * held weakly, so one that its screen has destroyed is simply skipped.
 */
#include "vexmap/obj/cCaptions.h"

#include "kiln/engine.h"
#include "vexmap/lib/cDebug.h"
#include "vexmap/lib/cSettings.h"
#include "vexmap/lib/cSoundPlayer.h"
#include "vexmap/obj/cNagData.h"
#include "vexmap/requires/run_state.h"

namespace vexmap {
namespace {

void traceCaption(const char* ev, const std::string& text) {
  kiln::Engine::current().trace().write(ev, kiln::Table{{"text", text}});
}

}  // namespace

cCaptions::State& cCaptions::state() {
  return runState<State>();
}

void cCaptions::init() {
  state().speaking_ = {};
  state().strip_.reset();
  cSoundPlayer::state().clipNotice = {.started = &cCaptions::clipStarted,
                                      .ended = &cCaptions::clipEnded};
}

bool cCaptions::enabled() {
  const kiln::Value& stored = cSettings::get(cSettings::captionsKey);
  if (stored.isBool()) return stored.asBool();
  return !kiln::Engine::current().audio().hasDevice();
}

void cCaptions::setEnabled(bool on) {
  cSettings::set(cSettings::captionsKey, on);
  // Shown first, so that a settings file that cannot be written still leaves this run's
  // captions as chosen.
  refresh();
  cSettings::commit();
}

std::string cCaptions::textOf(const std::string& file) {
  if (!cNagData::initialised()) return "";
  const kiln::Value& catalogue = cNagData::data();
  for (const char* kind : {"directions", "nags"}) {
    const std::string folder = catalogue["folders"][kind].asText();
    // The match is exact, on folder plus name, so a file played under any other spelling of its
    // path gets no caption.
    for (const auto& clip : catalogue[kind].asList())
      if (folder + clip["name"].asText() == file) return clip["text"].asText();
  }
  return "";
}

void cCaptions::attach(const std::shared_ptr<cCaptionStrip>& strip) {
  // The old strip is detached while it is still the recorded one, because detach ignores any
  // other. Attaching the same strip again skips this and keeps its caption up.
  if (auto old = state().strip_.lock(); old && old != strip) detach(old);
  state().strip_ = strip;
  refresh();
}

void cCaptions::detach(const std::shared_ptr<cCaptionStrip>& strip) {
  if (!strip || state().strip_.lock() != strip) return;
  if (!strip->shownText().empty()) {
    traceCaption("caption.hide", strip->shownText());
    strip->hide();
  }
  state().strip_.reset();
}

void cCaptions::clipStarted(const std::string& file) {
  std::string text = textOf(file);
  if (text.empty()) return;  // music, effects: nothing is said
  state().speaking_ = {file, text};
  refresh();
}

void cCaptions::clipEnded(const std::string& file) {
  // If B starts before A's end is reported, the late notice for A must not wipe B's caption.
  if (state().speaking_.file != file) return;
  state().speaking_ = {};
  refresh();
}

void cCaptions::refresh() {
  auto strip = state().strip_.lock();
  if (!strip) return;
  const std::string want = enabled() ? state().speaking_.text : "";
  // Also covers empty against empty, so nothing is traced when there is nothing to change.
  if (strip->shownText() == want) return;
  // The old text is traced as hidden before the new one shows, which keeps show and hide records
  // in pairs.
  if (!strip->shownText().empty()) {
    traceCaption("caption.hide", strip->shownText());
    strip->hide();
  }
  if (want.empty()) return;
  cDebug::print(DEBUG__DEBUG, "caption: ", want);
  strip->show(want);
  traceCaption("caption.show", want);
}

}  // namespace vexmap
