# SPDX-License-Identifier: MIT
# Writes the page into PAGE from the module in MODULE (brakemoor.js, brakemoor.wasm) and the
# page's sources in SOURCE: the module under names that carry a hash of its content
# (brakemoor-HASH.js, brakemoor-HASH.wasm), index.html and the service worker naming them, the
# manifest and the icon. A deploy of a new build changes the names, so no cache anywhere can
# hand a browser the old module with the new page; the page (index.html) itself is always
# asked of the server again (no-cache from ./build.sh serve, and by the service worker).
# The package's version (VERSION, project(... VERSION)) goes into the page's Keys panel.
#   cmake -DMODULE=DIR -DSOURCE=DIR -DPAGE=DIR -DVERSION=X.Y.Z -P stamp_page.cmake
foreach(v MODULE SOURCE PAGE VERSION)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "stamp_page.cmake: ${v} is not set")
  endif()
endforeach()
file(SHA256 "${MODULE}/brakemoor.js" _js_hash)
file(SHA256 "${MODULE}/brakemoor.wasm" _wasm_hash)
string(SHA256 _hash "${_js_hash}${_wasm_hash}")
string(SUBSTRING "${_hash}" 0 12 BRK_BUILD)
set(BRK_VERSION "${VERSION}")
set(BRK_SCRIPT "brakemoor-${BRK_BUILD}.js")
set(BRK_WASM "brakemoor-${BRK_BUILD}.wasm")

file(MAKE_DIRECTORY "${PAGE}")
# The page folder holds one build: what an earlier one left is removed.
file(GLOB _old "${PAGE}/brakemoor-*.js" "${PAGE}/brakemoor-*.wasm" "${PAGE}/brakemoor.js"
     "${PAGE}/brakemoor.wasm")
foreach(f ${_old})
  get_filename_component(_name "${f}" NAME)
  if(NOT _name STREQUAL BRK_SCRIPT AND NOT _name STREQUAL BRK_WASM)
    file(REMOVE "${f}")
  endif()
endforeach()
file(COPY_FILE "${MODULE}/brakemoor.js" "${PAGE}/${BRK_SCRIPT}" ONLY_IF_DIFFERENT)
file(COPY_FILE "${MODULE}/brakemoor.wasm" "${PAGE}/${BRK_WASM}" ONLY_IF_DIFFERENT)
configure_file("${SOURCE}/index.html" "${PAGE}/index.html" @ONLY)
configure_file("${SOURCE}/offline.js" "${PAGE}/offline.js" @ONLY)
configure_file("${SOURCE}/manifest.webmanifest" "${PAGE}/manifest.webmanifest" COPYONLY)
configure_file("${SOURCE}/icon.svg" "${PAGE}/icon.svg" COPYONLY)
