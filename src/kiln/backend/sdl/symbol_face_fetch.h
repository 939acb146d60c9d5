// The symbol face of a page's site, fetched the first time a text needs it (Fonts asks) into a
// file, through the platform's HTTP where it runs its requests by itself (a browser's fetch),
// so that neither the first frame nor the code that draws text waits for it. What came of it is
// handed to Fonts in a later turn of the loop, and Fonts checks the face before use; a reply of
// another size than the site's index gives is refused. A failure is logged once and never tried
// again: the emoji stay boxes.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "kiln/backend/sdl/fonts.h"
#include "kiln/display/group.h"
#include "kiln/platform/files.h"
#include "kiln/platform/http_transport.h"

namespace kiln {

class RunLoop;

struct SymbolFaceSite {
  // More than any symbol face a site would hold, for a site whose index gives no size.
  static constexpr std::size_t kMaxBytes = 8u << 20;

  std::string url;        // http or https
  std::string path;       // the file it is fetched into
  std::size_t bytes = 0;  // its size by the site's index; 0: not known, up to kMaxBytes
  // A megabyte on a phone's slow network takes its time: longer than a request's defaults.
  HttpLimits limits = {.connectTimeoutMs = 5000, .totalTimeoutMs = 60000};
};

// The site's symbol face where this build runs in a page whose site holds one; nothing on a
// desktop, which opens the system's face.
std::optional<SymbolFaceSite> siteSymbolFace();

class SymbolFaceFetch {
 public:
  // Makes `fonts` ask this for its symbol face. All three must outlive it. A transport that
  // does not run its requests by itself would hold up the loop: the face is then not fetched.
  SymbolFaceFetch(RunLoop& loop, HttpTransport& transport, Fonts& fonts, SymbolFaceSite site);
  // Stops a fetch still in flight; what it would have delivered is dropped.
  ~SymbolFaceFetch();
  SymbolFaceFetch(const SymbolFaceFetch&) = delete;
  SymbolFaceFetch& operator=(const SymbolFaceFetch&) = delete;

  bool inFlight() const { return part_ != nullptr; }

 private:
  void start();
  // On the loop, once the fetch ended as `fetched`: the file moved to the face's path and
  // handed to Fonts, or why not.
  void ended(const FetchResult& fetched);

  RunLoop& loop_;
  HttpTransport& transport_;
  Fonts& fonts_;
  SymbolFaceSite site_;
  std::unique_ptr<TemporaryFile> part_;  // what the fetch in flight writes to
  HttpCallId call_ = 0;
  // Deliveries posted to the loop run only while this lives.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Measures again each text under `root` that a face which came may draw otherwise (those past
// ASCII), as setting its text again would: its box fits what is drawn now.
void measureTextsAgain(const Group& root);

}  // namespace kiln
