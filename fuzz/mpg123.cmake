# The MP3 target reads through mpg123. Linked against the system's library, the fuzzer sees none
# of the decoder's branches and its coverage stays where the first input left it; this builds
# mpg123 from Debian's source of the version the machine has (fuzz/mpg123-source), with the
# fuzzer's instrumentation and AddressSanitizer, as target fuzz_mpg123, for the fuzz targets to
# link instead. VEXMAP_FUZZ_MPG123=OFF keeps the system's library (no source to fetch).
option(VEXMAP_FUZZ_MPG123 "Fuzz through an instrumented mpg123 built from Debian's source" ON)
if(NOT VEXMAP_FUZZ_MPG123)
  return()
endif()

include(ExternalProject)
# The project is C++ only: mpg123 is built with the C compiler beside clang++.
string(REPLACE "clang++" "clang" mpg123_cc "${CMAKE_CXX_COMPILER}")
set(mpg123_prefix ${CMAKE_CURRENT_BINARY_DIR}/mpg123)
set(mpg123_flags "-g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address")
ExternalProject_Add(mpg123_instrumented
  PREFIX ${mpg123_prefix}
  DOWNLOAD_COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/mpg123-source <SOURCE_DIR>
  # Static, in portable C (assembly's branches go unseen), with no network or sound output.
  CONFIGURE_COMMAND <SOURCE_DIR>/configure --quiet CC=${mpg123_cc} CFLAGS=${mpg123_flags}
    --with-cpu=generic_fpu --disable-shared --enable-static --enable-modules=no
    --with-audio=dummy --enable-network=no --prefix=<INSTALL_DIR>
  BUILD_COMMAND make -j4
  INSTALL_COMMAND make install
  BUILD_BYPRODUCTS ${mpg123_prefix}/lib/libmpg123.a
  LOG_DOWNLOAD ON LOG_CONFIGURE ON LOG_BUILD ON LOG_INSTALL ON LOG_OUTPUT_ON_FAILURE ON)

file(MAKE_DIRECTORY ${mpg123_prefix}/include)
add_library(fuzz_mpg123 STATIC IMPORTED GLOBAL)
set_target_properties(fuzz_mpg123 PROPERTIES
  IMPORTED_LOCATION ${mpg123_prefix}/lib/libmpg123.a
  INTERFACE_INCLUDE_DIRECTORIES ${mpg123_prefix}/include
  INTERFACE_LINK_LIBRARIES m)
add_dependencies(fuzz_mpg123 mpg123_instrumented)
