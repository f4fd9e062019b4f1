# SPDX-License-Identifier: MIT
# Settings of a web build, included by the top-level CMakeLists.txt under Emscripten's
# toolchain: C++ exceptions caught in WebAssembly (the programs end and recover through
# them), and a stand-in for libpng, which no code of a web build calls (only the headless
# host's PNG snapshots use it, and the page reads its picture from the canvas instead).
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
list(APPEND CMAKE_MODULE_PATH "${CMAKE_CURRENT_LIST_DIR}/cmake")
add_compile_options("SHELL:-include ${CMAKE_CURRENT_LIST_DIR}/charconv_float.h")
# The page is downloaded before anything shows: a release build is optimised for size and
# linked with link-time optimisation: 326 kB gzipped instead of 369 kB with -O3, for about
# 6% more time computing at full speed (bench/README.md).
set(CMAKE_CXX_FLAGS_RELEASE "-Os -DNDEBUG")
add_compile_options($<$<CONFIG:Release>:-flto>)
add_link_options($<$<CONFIG:Release>:-flto>)
