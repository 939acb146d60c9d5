// The site's symbol face, as the asset packages' index gives it (pack_assets.py --apart
// symbols=FILE): its address beside the page and its size. It is fetched into the page's own
// file system, which the browser does not keep: a later visit fetches it again (from the
// browser's cache, where the server lets it keep one).
#include <emscripten.h>

#include "kiln/backend/sdl/symbol_face_fetch.h"

namespace kiln {

std::optional<SymbolFaceSite> siteSymbolFace() {
  // The address is made once, on the page's side, and read through a buffer of the program's.
  int length = EM_ASM_INT({
    Module.kilnSymbolFaceUrl = null;
    var index = typeof kilnAssetPackages == "undefined" ? null : kilnAssetPackages;
    var face = index && index.apart && index.apart.symbols;
    if (!face || typeof face.file != "string") return -1;
    var file = Module["locateFile"] ? Module["locateFile"](face.file, "") : face.file;
    try {
      Module.kilnSymbolFaceUrl = new URL(file, document.baseURI).href;
    } catch (e) {
      return -1;
    }
    return lengthBytesUTF8(Module.kilnSymbolFaceUrl);
  });
  if (length < 0) return std::nullopt;
  SymbolFaceSite site;
  site.url.assign(static_cast<std::size_t>(length) + 1, '\0');
  EM_ASM({ stringToUTF8(Module.kilnSymbolFaceUrl, $0, $1); }, site.url.data(), length + 1);
  site.url.resize(static_cast<std::size_t>(length));
  site.path = "/tmp/kiln-symbols.ttf";
  site.bytes = static_cast<std::size_t>(EM_ASM_DOUBLE({
    var bytes = kilnAssetPackages.apart.symbols.bytes;
    return typeof bytes == "number" && bytes > 0 && bytes < 1e9 ? Math.floor(bytes) : 0;
  }));
  return site;
}

}  // namespace kiln
