# The browser build (Emscripten): kiln and the app built with em++ against the static libraries
# scripts/web-libs keeps in its cache folder, linked by their paths (emcc would go looking for
# its own ports, offline, for a library named with -l). No tests, benchmarks or desktop files:
# the site in build-web/site is the product.
include(${CMAKE_CURRENT_LIST_DIR}/web_cache.cmake)
set(VEXMAP_WEB_PREFIX "${VEXMAP_WEB_CACHE_DIR}/prefix" CACHE PATH
    "Where scripts/web-libs installed the browser build's libraries")
if(NOT EXISTS "${VEXMAP_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "no web libraries in ${VEXMAP_WEB_PREFIX}: run scripts/web-libs")
endif()

# The app throws and catches its own errors: exceptions are on, compiled and linked.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# web_library(TARGET FILE [INCLUDE...]): an imported static library of the prefix, by path.
function(web_library target file)
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION "${VEXMAP_WEB_PREFIX}/lib/${file}")
  set(includes "${VEXMAP_WEB_PREFIX}/include")
  foreach(sub ${ARGN})
    list(APPEND includes "${VEXMAP_WEB_PREFIX}/include/${sub}")
  endforeach()
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${includes}")
endfunction()

web_library(SDL2::SDL2 libSDL2.a SDL2)
web_library(web_freetype libfreetype.a freetype2)
web_library(SDL2_image::SDL2_image libSDL2_image.a SDL2)
web_library(SDL2_mixer::SDL2_mixer libSDL2_mixer.a SDL2)
web_library(SDL2_ttf::SDL2_ttf libSDL2_ttf.a SDL2)
web_library(box2d::box2d libbox2d.a)
web_library(pugixml::pugixml libpugixml.a)
foreach(lib SDL2_image::SDL2_image SDL2_mixer::SDL2_mixer SDL2_ttf::SDL2_ttf)
  set_property(TARGET ${lib} APPEND PROPERTY INTERFACE_LINK_LIBRARIES SDL2::SDL2)
endforeach()
set_property(TARGET SDL2_ttf::SDL2_ttf APPEND PROPERTY INTERFACE_LINK_LIBRARIES web_freetype)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${VEXMAP_WEB_PREFIX}/include")

# The assets are packed into the site and unpacked at /assets of the page's file system, where
# the app looks for them.
set(VEXMAP_WEB_ASSETS "${PROJECT_SOURCE_DIR}/assets")
set(VEXMAP_SOURCE_ASSETS "/assets")
include(GNUInstallDirs)
set(VEXMAP_INSTALL_ASSETS_DIR "${CMAKE_INSTALL_DATADIR}/vexmap/assets")

add_subdirectory(src)
