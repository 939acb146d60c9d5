# The browser build's cache folder, the one scripts/web-libs and scripts/web-node pick:
# VEXMAP_WEB_CACHE, else the person's cache folder. Sets VEXMAP_WEB_CACHE_DIR.
if(DEFINED ENV{VEXMAP_WEB_CACHE})
  set(VEXMAP_WEB_CACHE_DIR "$ENV{VEXMAP_WEB_CACHE}")
elseif(DEFINED ENV{XDG_CACHE_HOME})
  set(VEXMAP_WEB_CACHE_DIR "$ENV{XDG_CACHE_HOME}/vexmap-web")
else()
  set(VEXMAP_WEB_CACHE_DIR "$ENV{HOME}/.cache/vexmap-web")
endif()
