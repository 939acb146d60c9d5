/*
 * Downloads a symbol face when Fonts asks for it and reports the outcome back. The constructor
 * registers start(), which makes a temporary file beside the final path and gives its name to the
 * transport. The transport's callback only posts to the loop; there ended() checks the result,
 * commits the file and tells Fonts. In between, part_ and call_ hold the fetch.
 */
#include "kiln/backend/sdl/symbol_face_fetch.h"

#include <algorithm>

#include "kiln/core/run_loop.h"
#include "kiln/display/text.h"
#include "kiln/net/http.h"

namespace kiln {

#ifndef __EMSCRIPTEN__
std::optional<SymbolFaceSite> siteSymbolFace() {
  return std::nullopt;
}
#endif

SymbolFaceFetch::SymbolFaceFetch(RunLoop& loop, HttpTransport& transport, Fonts& fonts,
                                 SymbolFaceSite site)
    : loop_(loop), transport_(transport), fonts_(fonts), site_(std::move(site)) {
  fonts_.fetchSymbolFace([this] { start(); });
}

SymbolFaceFetch::~SymbolFaceFetch() {
  // Fonts holds a callback with a bare this, so it is replaced before the object goes.
  fonts_.fetchSymbolFace({});
  if (call_) transport_.cancel(call_);
}

void SymbolFaceFetch::start() {
  if (!transport_.runsRequestsItself())
    return fonts_.symbolFaceFailed("this platform's HTTP would hold up the loop");
  std::string error;
  part_ = std::make_unique<TemporaryFile>(site_.path, ".part", &error);
  if (!part_->ok()) {
    part_.reset();
    return fonts_.symbolFaceFailed("cannot make a file beside " + site_.path + ": " + error);
  }
  part_->close();
  HttpLimits limits = site_.limits;
  // A known size is also the cap: 300000 bytes expected, 300000 allowed. With 0 the cap is
  // 8388608.
  limits.maxBodyBytes = site_.bytes ? site_.bytes : SymbolFaceSite::kMaxBytes;
  // Cancelling does not take back a delivery already posted to the loop; the weak pointer makes it
  // do nothing once this object is gone.
  std::weak_ptr<bool> alive = alive_;
  call_ = startFetchToFile(transport_, site_.url, part_->path(), limits.maxBodyBytes, limits,
                           [this, alive](const FetchResult& fetched) {
                             loop_.post([this, alive, fetched] {
                               if (alive.lock()) ended(fetched);
                             });
                           });
}

void SymbolFaceFetch::ended(const FetchResult& fetched) {
  call_ = 0;
  std::string why, error;
  // The commit comes last, so a failed or wrong-sized fetch never reaches the face's path.
  if (!fetched.ok)
    why = fetched.error.empty() ? "no reply" : fetched.error;
  else if (site_.bytes && fetched.bytes != site_.bytes)
    why = std::to_string(fetched.bytes) + " bytes where the site's index says " +
          std::to_string(site_.bytes);
  else if (!part_->commit(&error))
    why = "cannot keep it: " + error;
  part_.reset();  // removes what was fetched, unless it was kept
  if (why.empty())
    fonts_.symbolFaceArrived(site_.path);
  else
    fonts_.symbolFaceFailed(site_.url + ": " + why);
}

void measureTextsAgain(const Group& root) {
  // In UTF-8 each byte of a character past ASCII is 0x80 or more; the cast matters where char is
  // signed.
  auto pastAscii = [](const std::string& s) {
    return std::any_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  };
  for (const DisplayObjectRef& child : root.children()) {
    if (child->type() == ObjectType::Group) {
      measureTextsAgain(static_cast<const Group&>(*child));
    } else if (child->type() == ObjectType::Text) {
      auto& text = static_cast<Text&>(*child);
      if (pastAscii(text.text())) text.setText(std::string(text.text()));
    }
  }
}

}  // namespace kiln
