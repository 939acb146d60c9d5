# The MP3 target reads through mpg123. Linked against the system's library, the fuzzer sees none
# of the decoder's branches and its coverage stays where the first input left it; this builds
# mpg123 from Debian's source of the version the machine has (fuzz/mpg123-source), with the
# fuzzer's instrumentation and AddressSanitizer, as target fuzz_mpg123, for the fuzz targets to
# link instead. VEXMAP_FUZZ_MPG123=OFF keeps the system's library (no source to fetch).
option(VEXMAP_FUZZ_MPG123 "Fuzz through an instrumented mpg123 built from Debian's source" ON)
if(NOT VEXMAP_FUZZ_MPG123)
  return()
endif()

# The built library can be kept in a folder outside the build (CI keeps it beside its compiler
# cache), one subfolder per mpg123 version, compiler, flags and options: fetching and building
# the source is then done once for all later builds. Empty: inside this build folder.
set(VEXMAP_FUZZ_MPG123_CACHE "" CACHE PATH "Folder that keeps the instrumented mpg123 between builds")

# The project is C++ only: mpg123 is built with the C compiler beside clang++.
string(REPLACE "clang++" "clang" mpg123_cc "${CMAKE_CXX_COMPILER}")
set(mpg123_flags "-g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address")
# Static, in portable C (assembly's branches go unseen), with no network or sound output.
set(mpg123_options --with-cpu=generic_fpu --disable-shared --enable-static --enable-modules=no
  --with-audio=dummy --enable-network=no)
execute_process(COMMAND dpkg-query -W -f=\${source:Version} libmpg123-dev
  OUTPUT_VARIABLE mpg123_version ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
if(VEXMAP_FUZZ_MPG123_CACHE)
  string(SHA1 mpg123_key
    "${mpg123_version} ${CMAKE_CXX_COMPILER_VERSION} ${mpg123_flags} ${mpg123_options}")
  string(SUBSTRING ${mpg123_key} 0 16 mpg123_key)
  set(mpg123_install ${VEXMAP_FUZZ_MPG123_CACHE}/${mpg123_key})
else()
  set(mpg123_install ${CMAKE_CURRENT_BINARY_DIR}/mpg123)
endif()
# Written last, once the library and its headers are installed: a half-made folder is made again.
set(mpg123_complete ${mpg123_install}/complete)

add_library(fuzz_mpg123 STATIC IMPORTED GLOBAL)
set_target_properties(fuzz_mpg123 PROPERTIES
  IMPORTED_LOCATION ${mpg123_install}/lib/libmpg123.a
  INTERFACE_INCLUDE_DIRECTORIES ${mpg123_install}/include
  INTERFACE_LINK_LIBRARIES m)
if(EXISTS ${mpg123_complete})
  message(STATUS "Instrumented mpg123 ${mpg123_version}: ${mpg123_install}")
  return()
endif()

include(ExternalProject)
ExternalProject_Add(mpg123_instrumented
  PREFIX ${CMAKE_CURRENT_BINARY_DIR}/mpg123-build
  INSTALL_DIR ${mpg123_install}
  DOWNLOAD_COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/mpg123-source <SOURCE_DIR>
  CONFIGURE_COMMAND <SOURCE_DIR>/configure --quiet CC=${mpg123_cc} CFLAGS=${mpg123_flags}
    ${mpg123_options} --prefix=<INSTALL_DIR>
  BUILD_COMMAND make -j4
  INSTALL_COMMAND make install COMMAND ${CMAKE_COMMAND} -E touch ${mpg123_complete}
  BUILD_BYPRODUCTS ${mpg123_install}/lib/libmpg123.a
  LOG_DOWNLOAD ON LOG_CONFIGURE ON LOG_BUILD ON LOG_INSTALL ON LOG_OUTPUT_ON_FAILURE ON)
file(MAKE_DIRECTORY ${mpg123_install}/include)
add_dependencies(fuzz_mpg123 mpg123_instrumented)
