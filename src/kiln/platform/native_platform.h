// The platform of the machine the program is built for, as the backends hold it: the desktop's
// (libcurl, threads) or, in a browser build, the web's.
#pragma once

#ifdef __EMSCRIPTEN__
#include "kiln/platform/web/web_platform.h"
#else
#include "kiln/platform/desktop/desktop_platform.h"
#endif

namespace kiln {

#ifdef __EMSCRIPTEN__
using NativePlatform = WebPlatform;
#else
using NativePlatform = DesktopPlatform;
#endif

}  // namespace kiln
